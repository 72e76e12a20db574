/*
 * Lays out and paints a row with a text header above a strip of vertical bars. The widget only
 * stores its values and asks for a repaint; paintEvent hands them to the static paint, which works
 * on any painter. That draws the header directly, then the bars into a ChartLayer that is copied
 * over in one go. Sizes, colours and cell positions come from static helpers, and the row's height
 * depends on the fonts and constants, not on the tier.
 */
#include "views/theme/CoreBarRowView.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <utility>

#include "menubar/ShapeRaster.h"
#include "models/NumberText.h"
#include "views/theme/ChartLayer.h"
#include "views/theme/KestroTheme.h"

namespace {

QFont nameFont()
{
    return KestroTheme::roundedFont(10.5, QFont::Medium);
}

QFont averageFont()
{
    return KestroTheme::roundedDigits(10.5, QFont::DemiBold);
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

CoreBarRowView::CoreBarRowView(CoreTierUsage tier, ThemeColor accent, QWidget* parent)
    : QWidget(parent)
    , m_tier(std::move(tier))
    , m_accent(std::move(accent))
{
    // The row takes whatever width it is offered, but its height stays at the size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CoreBarRowView::setTier(CoreTierUsage tier)
{
    m_tier = std::move(tier);
    // A repaint is enough: no tier changes the size hint, so the layout need not run again.
    update();
}

void CoreBarRowView::setAccent(ThemeColor accent)
{
    m_accent = std::move(accent);
    update();
}

QSize CoreBarRowView::sizeHint() const
{
    return {160, static_cast<int>(std::ceil(rowHeight()))};
}

QSize CoreBarRowView::minimumSizeHint() const
{
    // A width of 0 lets a layout squeeze the row; the name is then elided and the cells get
    // narrower.
    return {0, sizeHint().height()};
}

QString CoreBarRowView::averageText(double averagePercent)
{
    return NumberText::fixed(finiteOrZero(averagePercent), 0) + QLatin1Char('%');
}

qreal CoreBarRowView::barHeight(double usagePercent, qreal height)
{
    // In a cell 18 tall, 50 % gives 9, 130 % is capped at 18, and 5 % would give 0.9 but is raised
    // to 3, so an idle core still shows a bar. A negative usage also ends at 3.
    return std::max(std::min(finiteOrZero(usagePercent) / 100.0, 1.0) * height, minimumBarHeight);
}

ThemeColor CoreBarRowView::barColor(double usagePercent, const ThemeColor& accent)
{
    const double usage = finiteOrZero(usagePercent);
    // The higher limit is tested first, or 95 % would already match the orange one.
    if (usage >= 90)
        return ThemeColor::tone(PastelTone::red, ThemeColor::ToneRole::fg);
    if (usage >= 75)
        return ThemeColor::tone(PastelTone::orange, ThemeColor::ToneRole::fg);
    return accent;
}

std::vector<QRectF> CoreBarRowView::cellRects(size_t count, const QRectF& barsRect)
{
    std::vector<QRectF> cells;
    if (count == 0)
        return cells;
    const qreal n = static_cast<qreal>(count);
    // There is one gap fewer than there are cells: 8 cores in a width of 160 leave 160 − 21 = 139,
    // so 17.375 each.
    const qreal width = (barsRect.width() - cellGap * (n - 1)) / n;
    // With too many cores the gaps alone use up the width (60 cores need 177), and no cells are
    // returned.
    if (!(width > 0) || !std::isfinite(width))
        return cells;
    cells.reserve(count);
    for (size_t i = 0; i < count; ++i)
        cells.emplace_back(barsRect.left() + static_cast<qreal>(i) * (width + cellGap), barsRect.top(), width,
            barsRect.height());
    return cells;
}

qreal CoreBarRowView::rowHeight()
{
    const qreal header = std::max(QFontMetricsF(nameFont()).height(), QFontMetricsF(averageFont()).height());
    return header + spacing + cellHeight;
}

void CoreBarRowView::paint(
    QPainter& painter, const QRectF& rect, const CoreTierUsage& tier, const ThemeColor& accent)
{
    if (rect.isEmpty() || !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
        return;
    painter.save();
    const QFont name = nameFont();
    const QFont average = averageFont();
    const qreal headerHeight = std::max(
        QFontMetricsF(name, painter.device()).height(), QFontMetricsF(average, painter.device()).height());
    const QRectF header(rect.left(), rect.top(), rect.width(), headerHeight);
    const QString averageLabel = averageText(tier.averagePercent);
    // The average is measured first because it is always shown whole; the name gets what remains,
    // less a space of 8.
    const qreal averageWidth = QFontMetricsF(average, painter.device()).horizontalAdvance(averageLabel);
    painter.setFont(average);
    painter.setPen(KestroTheme::textPrimary());
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, averageLabel);
    painter.setFont(name);
    painter.setPen(KestroTheme::textSecondary());
    const QRectF nameBox = header.adjusted(0, 0, -(averageWidth + 8), 0);
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(name, painter.device()).elidedText(tier.name, Qt::ElideRight, nameBox.width()));

    // Undoes the font and pen before the early returns below, so the caller's painter is left as
    // it was.
    painter.restore();

    if (tier.cores.empty())
        return;
    const QRectF bars(rect.left(), rect.top() + headerHeight + spacing, rect.width(), cellHeight);
    ChartLayer layer(painter, bars);
    if (layer.isNull())
        return;
    ShapeRaster raster(layer.image());
    // Cells are placed from the layer's own corner and size, which can differ slightly from the
    // strip's after rounding to device pixels.
    const std::vector<QRectF> cells = cellRects(tier.cores.size(), QRectF(QPointF(0, 0), layer.size()));
    const QColor track = KestroTheme::trackBg();
    // Counts cells rather than cores, as there may be no cells at all when the row is too narrow.
    for (size_t i = 0; i < cells.size(); ++i) {
        // Continuous corners approximated by circular ones; the radius never exceeds half a side.
        const QRectF& cell = cells[i];
        // The track goes first, over the full cell, since the bar is blended on top of it.
        raster.fillRoundedRect(cell, cellRadius, track, ShapeRaster::Blend::sourceOver);
        const double usage = tier.cores[i].usagePercent;
        const qreal height = barHeight(usage, cell.height());
        // Bars grow upwards from the cell's bottom edge: 50 % of 18 starts 9 below the top.
        raster.fillRoundedRect(QRectF(cell.left(), cell.bottom() - height, cell.width(), height), cellRadius,
            barColor(usage, accent).resolve(), ShapeRaster::Blend::sourceOver);
    }
    layer.drawTo(painter);
}

void CoreBarRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_tier, m_accent);
}
