/*
 * Draws one or two series of samples against a shared vertical scale, in a widget of fixed height.
 * The setters store new values and ask for a repaint; paintEvent then resolves the theme colours
 * and passes everything to paint. There scaleTop picks the scale, seriesPoints maps each series to
 * coordinates, and SparklineRaster draws them into a layer that is rounded off and copied to the
 * painter. Samples that are not finite count as zero, both for the scale and for the points.
 */
#include "views/theme/AreaSparklineView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "views/theme/ChartLayer.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/SparklineRaster.h"

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// Needs at least one value, as front() on an empty vector is undefined; scaleTop checks for that
// first.
double peak(const std::vector<double>& values)
{
    double result = finiteOrZero(values.front());
    for (const double v : values)
        result = std::max(result, finiteOrZero(v));
    return result;
}

} // namespace

AreaSparklineView::AreaSparklineView(std::vector<double> primary,
    std::optional<std::vector<double>> secondary, std::optional<double> maxValue, ThemeColor primaryColor,
    ThemeColor secondaryColor, qreal height, QWidget* parent)
    : QWidget(parent)
    , m_primary(std::move(primary))
    , m_secondary(std::move(secondary))
    , m_maxValue(maxValue)
    , m_primaryColor(std::move(primaryColor))
    , m_secondaryColor(std::move(secondaryColor))
    , m_height(height)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

// Replaces both series together, so leaving out the secondary one removes it.
void AreaSparklineView::setSeries(std::vector<double> primary, std::optional<std::vector<double>> secondary)
{
    m_primary = std::move(primary);
    m_secondary = std::move(secondary);
    update();
}

void AreaSparklineView::setMaxValue(std::optional<double> maxValue)
{
    m_maxValue = maxValue;
    update();
}

void AreaSparklineView::setColors(ThemeColor primaryColor, ThemeColor secondaryColor)
{
    m_primaryColor = std::move(primaryColor);
    m_secondaryColor = std::move(secondaryColor);
    update();
}

QSize AreaSparklineView::sizeHint() const
{
    // Rounded up to whole points, so a height of 17.5 takes 18; a negative height counts as 0.
    return {120, static_cast<int>(std::ceil(std::max<qreal>(m_height, 0)))};
}

QSize AreaSparklineView::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

double AreaSparklineView::scaleTop(
    const std::vector<double>& primary, const std::vector<double>* secondary, std::optional<double> maxValue)
{
    // The result is never below 1, which keeps the division in seriesPoints sound. A given maximum
    // is used without headroom; otherwise peaks of 40 and 100 give 115, while a lone peak of 0.5
    // gives 1.
    double top = 1;
    if (maxValue) {
        top = std::max(finiteOrZero(*maxValue), 1.0);
    } else {
        const double p = primary.empty() ? 1.0 : peak(primary);
        if (secondary != nullptr && !secondary->empty())
            top = std::max(std::max(p, peak(*secondary)) * 1.15, 1.0);
        else
            top = p <= 0 ? 1.0 : std::max(p * 1.15, 1.0);
    }
    // Headroom above the largest double would make every ratio 0.
    return std::min(top, std::numeric_limits<double>::max());
}

std::vector<QPointF> AreaSparklineView::seriesPoints(
    const std::vector<double>& values, double top, const QSizeF& size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    // One value would make `last` 0 and divide by it. The negated comparisons also turn away NaN,
    // which a plain `w <= 4` would let through.
    if (values.size() < 2 || !(w > 4) || !(h > 4) || !std::isfinite(w) || !std::isfinite(h) || !(top > 0))
        return {};
    std::vector<QPointF> points;
    points.reserve(values.size());
    const double last = static_cast<double>(values.size() - 1);
    for (size_t i = 0; i < values.size(); ++i) {
        // Samples above the top or below zero are held at the edges.
        const double ratio = std::clamp(finiteOrZero(values[i]) / top, 0.0, 1.0);
        // Five values over a width of 100 land at x = 0, 25, 50, 75 and 100. As y grows downwards,
        // ratio 0 lies `inset` above the bottom and ratio 1 `inset` below the top.
        points.emplace_back(static_cast<double>(i) * w / last, (h - inset) - (h - 2 * inset) * ratio);
    }
    return points;
}

void AreaSparklineView::paint(QPainter& painter, const QRectF& rect, const std::vector<double>& primary,
    const std::vector<double>* secondary, std::optional<double> maxValue, const QColor& primaryColor,
    const QColor& secondaryColor)
{
    // The raster draws every pixel.
    ChartLayer layer(painter, rect, ChartLayer::Start::undefined);
    if (layer.isNull())
        return;
    // One top serves both series, so their heights can be compared.
    const double top = scaleTop(primary, secondary, maxValue);
    std::vector<SparklineRaster::Series> series;
    series.push_back({seriesPoints(primary, top, layer.size()), primaryColor, 0.22, 0.02, 1.7});
    if (secondary != nullptr)
        series.push_back({seriesPoints(*secondary, top, layer.size()), secondaryColor, 0.14, 0.02, 1.3});
    // Clipping has to follow the raster, which would otherwise paint over the rounded corners.
    SparklineRaster(layer.image(), layer.scale()).draw(KestroTheme::trackBg(), series);
    // Continuous corners approximated by circular ones.
    layer.clipToRoundedRect(trackRadius);
    layer.drawTo(painter);
}

void AreaSparklineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_primary, m_secondary ? &*m_secondary : nullptr, m_maxValue,
        m_primaryColor.resolve(), m_secondaryColor.resolve());
}
