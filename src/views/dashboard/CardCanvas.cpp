/*
 * Runs a card's draw function in two ways: contentHeight calls it without a painter to measure,
 * and paintEvent calls it with one and collects the click areas the mouse handlers then use. The
 * layout learns the height through heightForWidth, which blends from the old height to the new
 * while a detail toggle animates. The draw function must therefore give the same height with and
 * without a painter. The static helpers are the shared arithmetic and look of texts, pills and
 * stat items.
 */
#include "views/dashboard/CardCanvas.h"

#include "menubar/ShapedTextLine.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"
#include "views/theme/RoundedPlate.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal statDot = 5.5;
constexpr qreal statSpacing = 4.5;
// The least stretch between label and value, on top of a statSpacing on either side of it.
constexpr qreal statSpacerMinimum = 4;
constexpr qreal statFontSize = 10.5;
constexpr qreal gridRowSpacing = 6;
constexpr qreal gridColumnSpacing = 8;

QFont statLabelFont()
{
    return KestroTheme::roundedFont(statFontSize, QFont::Normal);
}

QFont statValueFont()
{
    return KestroTheme::roundedDigits(statFontSize, QFont::DemiBold);
}

} // namespace

CardCanvas::CardCanvas(Draw draw, QWidget* parent)
    : QWidget(parent)
    , m_draw(std::move(draw))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Layouts ask heightForWidth only when the policy says so; with the Fixed vertical policy they
    // then keep to its answer.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
    // The animation runs over progress, not pixels, so the end height can be measured afresh at
    // each step and may change on the way.
    m_heightAnimation.setStartValue(0.0);
    m_heightAnimation.setEndValue(1.0);
    m_heightAnimation.setEasingCurve(easeInOut());
    connect(&m_heightAnimation, &QVariantAnimation::valueChanged, this, [this] {
        updateGeometry();
        update();
    });
    // The state is no longer Running here, so this last pass settles on the measured height
    // itself.
    connect(&m_heightAnimation, &QVariantAnimation::finished, this, [this] {
        updateGeometry();
        update();
    });
}

QEasingCurve CardCanvas::easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve starts at (0, 0) by itself; the first two points are the controls and the last is
    // the end.
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

void CardCanvas::detailToggled(int durationMs)
{
    const int from
        = m_heightAnimation.state() == QAbstractAnimation::Running ? heightForWidth(width()) : height();
    m_heightAnimation.stop();
    // A hidden canvas or a zero duration skips the animation, and contentChanged alone brings the
    // new height. The start height is set before start, whose first value may already lead to
    // heightForWidth.
    if (isVisible() && durationMs > 0) {
        m_fromHeight = from;
        m_heightAnimation.setDuration(durationMs);
        m_heightAnimation.start();
    }
    contentChanged();
}

int CardCanvas::contentHeight(int width) const
{
    // Rounded up so that nothing is cut off, with 0.01 taken away first to absorb floating-point
    // noise: 120.005 stays 120, while 120.3 becomes 121.
    return static_cast<int>(std::ceil(m_draw(nullptr, width, nullptr) - 0.01));
}

void CardCanvas::contentChanged()
{
    const int height = contentHeight(width() > 0 ? width() : defaultWidth);
    // Readings change often but the height seldom does, so the layout is bothered only on a
    // change. The initial -1 makes the first call count as one.
    if (height != m_lastHeight) {
        m_lastHeight = height;
        updateGeometry();
    }
    update();
}

int CardCanvas::heightForWidth(int width) const
{
    const int target = contentHeight(width);
    if (m_heightAnimation.state() != QAbstractAnimation::Running)
        return target;
    const qreal progress = m_heightAnimation.currentValue().toReal();
    // From 100 to 200 at a progress of 0.25 this gives 125.
    return static_cast<int>(std::lround(m_fromHeight + (target - m_fromHeight) * progress));
}

QSize CardCanvas::sizeHint() const
{
    return {defaultWidth, heightForWidth(width() > 0 ? width() : defaultWidth)};
}

QSize CardCanvas::minimumSizeHint() const
{
    // Together with the Preferred width policy, this lets a layout make the canvas narrower than
    // defaultWidth.
    return {0, 0};
}

void CardCanvas::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // During a toggle the content is drawn at its full new height while the widget may still be
    // shorter.
    painter.setClipRect(rect());
    // The draw function appends, so without this the areas of earlier paints would pile up and
    // stay clickable.
    m_targets.clear();
    m_draw(&painter, width(), &m_targets);
}

void CardCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    for (const Target& target : m_targets) {
        if (target.rect.contains(event->position()) && target.action) {
            // The action may redraw and replace the targets.
            const auto action = target.action;
            action();
            return;
        }
    }
    // The base class ignores the event, so a click outside the areas goes on to the parent widget.
    QWidget::mouseReleaseEvent(event);
}

void CardCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = std::any_of(m_targets.begin(), m_targets.end(),
        [&](const Target& target) { return target.rect.contains(event->position()); });
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

qreal CardCanvas::textWidth(const QFont& font, const QString& text)
{
    return ShapedTextLine::of(text, font)->width();
}

qreal CardCanvas::lineHeight(const QFont& font)
{
    return KestroTheme::lineHeight(font);
}

void CardCanvas::drawText(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QFont& font,
    const QColor& color, const QString& text, Qt::TextElideMode elide)
{
    // Callers subtract margins without checking, so a box with no width left is expected here and
    // draws nothing.
    if (rect.width() <= 0 || text.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(color);
    const std::shared_ptr<const ShapedTextLine> line = ShapedTextLine::of(text, font);
    if (line->box().width() > rect.width()) {
        // Too wide: cut to the room there is, laid out afresh.
        const QString shown = QFontMetricsF(font).elidedText(text, elide, rect.width());
        painter.drawText(rect, static_cast<int>(alignment | Qt::TextSingleLine), shown);
        return;
    }
    line->draw(painter, rect, alignment);
}

qreal CardCanvas::drawPillAtRight(QPainter* painter, const QRectF& row, const QString& text, PastelTone tone,
    qreal fontSize, QFont::Weight weight)
{
    const QSizeF size = PastelPill::sizeFor(text, std::nullopt, fontSize, weight);
    // The edge is given without a painter too. A pill wider than the row starts left of it, as its
    // text is not cut.
    const qreal left = row.right() - size.width();
    if (painter != nullptr)
        PastelPill::paint(*painter, {left, row.center().y() - size.height() / 2}, text, tone, std::nullopt,
            fontSize, weight);
    return left;
}

qreal CardCanvas::statItemHeight()
{
    return std::max({statDot, lineHeight(statLabelFont()), lineHeight(statValueFont())});
}

qreal CardCanvas::statItemWidth(const QString& label, const QString& value)
{
    // The fixed parts add up to 23, so a label of 40 and a value of 50 need 113.
    return statDot + statSpacing + textWidth(statLabelFont(), label) + statSpacing + statSpacerMinimum
        + statSpacing + textWidth(statValueFont(), value);
}

void CardCanvas::drawStatItem(
    QPainter& painter, const QRectF& rect, const QString& label, const QString& value, const QColor& dot)
{
    RoundedPlate::fill(
        painter, QRectF(rect.left(), rect.center().y() - statDot / 2, statDot, statDot), statDot / 2, dot);
    const QRectF text(
        rect.left() + statDot + statSpacing, rect.top(), rect.width() - statDot - statSpacing, rect.height());
    // The value has priority: it takes its width first, up to all the room, and the label is cut
    // to the rest. At a width of 113 with a value of 50, the label has 103 - 50 - 8.5 = 44.5.
    const qreal valueWidth = std::min(textWidth(statValueFont(), value), text.width());
    drawText(
        painter, text, Qt::AlignRight | Qt::AlignVCenter, statValueFont(), KestroTheme::textPrimary(), value);
    drawText(painter, text.adjusted(0, 0, -(valueWidth + statSpacing + statSpacerMinimum), 0),
        Qt::AlignLeft | Qt::AlignVCenter, statLabelFont(), KestroTheme::textSecondary(), label);
}

std::vector<QRectF> CardCanvas::spreadRow(const std::vector<qreal>& widths, const QRectF& row)
{
    std::vector<QRectF> rects;
    if (widths.empty())
        return rects;
    qreal total = 0;
    for (const qreal w : widths)
        total += w;
    // Three widths of 100 in a row of 240 shrink by 0.8 to 80 each with no gap; in a row of 360
    // they keep 100 with gaps of 30. A single item has no gap to divide and sits at the left.
    const qreal scale = total > row.width() && total > 0 ? row.width() / total : 1.0;
    const qreal gap = widths.size() > 1
        ? std::max(0.0, row.width() - total * scale) / static_cast<qreal>(widths.size() - 1)
        : 0;
    qreal x = row.left();
    for (const qreal w : widths) {
        rects.emplace_back(x, row.top(), w * scale, row.height());
        x += w * scale + gap;
    }
    return rects;
}

qreal CardCanvas::drawStatGrid(QPainter* painter, qreal top, qreal width,
    const std::vector<std::pair<QString, QString>>& items, const std::vector<ThemeColor>& dots)
{
    if (items.empty())
        return 0;
    const qreal cell = std::max(0.0, (width - gridColumnSpacing) / 2);
    const qreal rowHeight = statItemHeight();
    // Rounded up: five items take three rows, the last of them in the left column with the right
    // one empty.
    const std::size_t rows = (items.size() + 1) / 2;
    if (painter != nullptr) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const qreal x = static_cast<qreal>(i % 2) * (cell + gridColumnSpacing);
            const qreal y = top + static_cast<qreal>(i / 2) * (rowHeight + gridRowSpacing);
            // The dots are read by the item's index without a check, so there must be at least as
            // many as items.
            drawStatItem(
                *painter, {x, y, cell, rowHeight}, items[i].first, items[i].second, dots[i].resolve());
        }
    }
    // The empty list has returned above, so rows is at least 1 and the unsigned subtraction cannot
    // wrap. Three rows of height 14 give 42 + 12 = 54.
    return static_cast<qreal>(rows) * rowHeight + static_cast<qreal>(rows - 1) * gridRowSpacing;
}
