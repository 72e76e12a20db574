/*
 * Draws a horizontal bar whose coloured pieces show shares of its width. paint() fills a layer
 * with the track, puts the pieces from layout() over it and clips the whole to a capsule before
 * the layer goes to the painter. The widget itself only holds the segments and the height.
 */
#include "views/theme/SegmentedBarView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "menubar/ShapeRaster.h"
#include "views/theme/ChartLayer.h"
#include "views/theme/KestroTheme.h"

SegmentedBarView::SegmentedBarView(std::vector<BarSegment> segments, qreal height, QWidget* parent)
    : QWidget(parent)
    , m_segments(std::move(segments))
    , m_height(height)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SegmentedBarView::setSegments(std::vector<BarSegment> segments)
{
    m_segments = std::move(segments);
    // The size hints do not depend on the segments, so no new layout is needed.
    update();
}

QSize SegmentedBarView::sizeHint() const
{
    return {120, static_cast<int>(std::ceil(std::max<qreal>(m_height, 0)))};
}

QSize SegmentedBarView::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

std::vector<SegmentedBarView::Piece> SegmentedBarView::layout(
    const std::vector<BarSegment>& segments, const QRectF& rect)
{
    std::vector<Piece> pieces;
    if (!std::isfinite(rect.width()) || !std::isfinite(rect.height()) || !std::isfinite(rect.x())
        || !std::isfinite(rect.y()))
        return pieces;
    size_t visible = 0;
    for (const BarSegment& segment : segments)
        visible += segment.fraction > visibleAbove ? 1 : 0;
    // Also keeps `visible - 1` below from wrapping around, as it is unsigned.
    if (visible == 0)
        return pieces;
    const qreal gaps = gap * static_cast<qreal>(visible - 1);
    // A bar 103 wide with two visible segments leaves 103 - 3 - 2 = 98. Shares of 0.5 and 0.25
    // then get 49 and 24.5, starting at 1.5 and 52.5, and the track shows in the rest. In a very
    // narrow bar the budget stays at 1 and the minimum width decides.
    const qreal budget = std::max(std::max(rect.width() - 2 * padding, 1.0) - gaps, 1.0);
    const qreal height = std::max(rect.height() - 2 * padding, 0.0);
    qreal x = rect.left() + padding;
    for (size_t i = 0; i < segments.size(); ++i) {
        // Clamped again, for a segment whose fraction was changed after it was made.
        const double fraction = BarSegment::clamped(segments[i].fraction);
        // Written as a negation so that a NaN share would be skipped too.
        if (!(fraction > visibleAbove))
            continue;
        const qreal width = std::max(budget * fraction, minimumWidth);
        // The index is kept because skipped segments shift the positions; paint() finds the colour
        // by it.
        pieces.push_back({i, QRectF(x, rect.top() + padding, width, height)});
        x += width + gap;
    }
    return pieces;
}

void SegmentedBarView::paint(QPainter& painter, const QRectF& rect, const std::vector<BarSegment>& segments)
{
    ChartLayer layer(painter, rect);
    if (layer.isNull())
        return;
    const QRectF local(QPointF(0, 0), layer.size());
    ShapeRaster raster(layer.image());
    // The track fills the bar and the capsule clip cuts everything, also segments whose minimum
    // widths overflow the bar. Continuous corners approximated by circular ones.
    raster.fillRoundedRect(local, 0, KestroTheme::trackBg(), ShapeRaster::Blend::source);
    for (const Piece& piece : layout(segments, local)) {
        const QRectF& r = piece.rect;
        // Half the shorter side makes each piece a capsule: one 4 wide and 9 high gets a radius of
        // 2 and stands upright.
        raster.fillRoundedRect(r, std::min(r.width(), r.height()) / 2, segments[piece.index].color.resolve(),
            ShapeRaster::Blend::sourceOver);
    }
    // Comes after the last piece, so that the overflow is cut as well.
    layer.clipToRoundedRect(std::min(local.width(), local.height()) / 2);
    layer.drawTo(painter);
}

void SegmentedBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_segments);
}
