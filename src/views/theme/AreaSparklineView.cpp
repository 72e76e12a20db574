#include "views/theme/AreaSparklineView.h"

#include <QImage>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "views/theme/KestroTheme.h"
#include "views/theme/SparklineRaster.h"

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

double peak(const std::vector<double>& values)
{
    double result = finiteOrZero(values.front());
    for (const double v : values)
        result = std::max(result, finiteOrZero(v));
    return result;
}

bool isFinite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

// A scratch layer of device pixels, reused from paint to paint so that drawing allocates nothing.
QImage scratchLayer(QSize pixels)
{
    thread_local std::vector<uint32_t> buffer;
    const size_t needed = static_cast<size_t>(pixels.width()) * static_cast<size_t>(pixels.height());
    if (buffer.size() < needed)
        buffer.resize(needed);
    return QImage(reinterpret_cast<uchar*>(buffer.data()), pixels.width(), pixels.height(),
        static_cast<qsizetype>(pixels.width()) * 4, QImage::Format_ARGB32_Premultiplied);
}

// Larger layers are drawn scaled up; no chart comes near this.
constexpr int largestLayerSide = 4096;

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
    return {120, static_cast<int>(std::ceil(std::max<qreal>(m_height, 0)))};
}

QSize AreaSparklineView::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

double AreaSparklineView::scaleTop(
    const std::vector<double>& primary, const std::vector<double>* secondary, std::optional<double> maxValue)
{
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
    if (values.size() < 2 || !(w > 4) || !(h > 4) || !std::isfinite(w) || !std::isfinite(h) || !(top > 0))
        return {};
    std::vector<QPointF> points;
    points.reserve(values.size());
    const double last = static_cast<double>(values.size() - 1);
    for (size_t i = 0; i < values.size(); ++i) {
        const double ratio = std::clamp(finiteOrZero(values[i]) / top, 0.0, 1.0);
        points.emplace_back(static_cast<double>(i) * w / last, (h - inset) - (h - 2 * inset) * ratio);
    }
    return points;
}

void AreaSparklineView::paint(QPainter& painter, const QRectF& rect, const std::vector<double>& primary,
    const std::vector<double>* secondary, std::optional<double> maxValue, const QColor& primaryColor,
    const QColor& secondaryColor)
{
    if (!isFinite(rect) || rect.isEmpty())
        return;
    // The chart is drawn into a layer of device pixels (SparklineRaster), which is then put on
    // the painter's device in one copy. Where the painter only scales evenly, the layer covers
    // whole device pixels and is copied unscaled.
    const QTransform device = painter.deviceTransform();
    const bool even = device.type() <= QTransform::TxScale && device.m11() > 0
        && qFuzzyCompare(device.m11(), device.m22());
    qreal scale = std::max(std::hypot(device.m11(), device.m12()), std::hypot(device.m21(), device.m22()));
    if (!std::isfinite(scale) || !(scale > 0))
        return;
    QRectF target = rect;
    QSize pixels;
    if (even) {
        const QRectF mapped = device.mapRect(rect);
        const QPointF topLeft(std::round(mapped.left()), std::round(mapped.top()));
        const QPointF bottomRight(std::round(mapped.right()), std::round(mapped.bottom()));
        if (!(std::abs(topLeft.x()) < 1e9 && std::abs(topLeft.y()) < 1e9 && std::abs(bottomRight.x()) < 1e9
                && std::abs(bottomRight.y()) < 1e9))
            return;
        pixels = QSize(
            static_cast<int>(bottomRight.x() - topLeft.x()), static_cast<int>(bottomRight.y() - topLeft.y()));
        target = QRectF(device.inverted().map(topLeft), QSizeF(pixels) / scale);
    } else {
        pixels = QSize(static_cast<int>(std::ceil(rect.width() * scale)),
            static_cast<int>(std::ceil(rect.height() * scale)));
    }
    if (pixels.isEmpty())
        return;
    if (pixels.width() > largestLayerSide || pixels.height() > largestLayerSide) {
        scale
            *= std::min(qreal(largestLayerSide) / pixels.width(), qreal(largestLayerSide) / pixels.height());
        pixels
            = QSize(std::min(pixels.width(), largestLayerSide), std::min(pixels.height(), largestLayerSide));
        pixels = pixels.expandedTo(QSize(1, 1));
    }

    QImage layer = scratchLayer(pixels);
    const QSizeF size(pixels.width() / scale, pixels.height() / scale);
    const double top = scaleTop(primary, secondary, maxValue);
    std::vector<SparklineRaster::Series> series;
    series.push_back({seriesPoints(primary, top, size), primaryColor, 0.22, 0.02, 1.7});
    if (secondary != nullptr)
        series.push_back({seriesPoints(*secondary, top, size), secondaryColor, 0.14, 0.02, 1.3});
    // Continuous corners approximated by circular ones.
    SparklineRaster(layer, scale).draw(KestroTheme::trackBg(), series, trackRadius);

    painter.save();
    if (!even
        || pixels
            != QSize(static_cast<int>(std::lround(target.width() * scale)),
                static_cast<int>(std::lround(target.height() * scale))))
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, layer, QRectF(layer.rect()));
    painter.restore();
}

void AreaSparklineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_primary, m_secondary ? &*m_secondary : nullptr, m_maxValue,
        m_primaryColor.resolve(), m_secondaryColor.resolve());
}
