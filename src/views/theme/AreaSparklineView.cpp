#include "views/theme/AreaSparklineView.h"

#include <QLineF>
#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "views/theme/KestroTheme.h"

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

void drawSeries(QPainter& painter, const QRectF& rect, const std::vector<QPointF>& points,
    const QColor& color, qreal topOpacity, qreal lineWidth)
{
    if (points.empty())
        return;
    const QPointF origin = rect.topLeft();
    QPainterPath area;
    area.reserve(static_cast<int>(points.size()) + 3);
    area.moveTo(origin.x(), rect.bottom());
    area.lineTo(origin + points.front());
    for (size_t i = 1; i < points.size(); ++i)
        area.lineTo(origin + points[i]);
    area.lineTo(origin.x() + points.back().x(), rect.bottom());
    area.closeSubpath();
    area.setFillRule(Qt::WindingFill);

    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    QColor top = color;
    top.setAlphaF(static_cast<float>(color.alphaF() * topOpacity));
    QColor bottom = color;
    bottom.setAlphaF(static_cast<float>(color.alphaF() * 0.02));
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillPath(area, gradient);

    if (color.alpha() == 255) {
        // An opaque line drawn as separate square-capped segments looks the same as the
        // round-joined stroke at this width (each segment's cap covers the outer corner of the
        // join) and costs a sixth: the stroker spends a millisecond on 300 round joins.
        std::vector<QLineF> segments;
        segments.reserve(points.size() - 1);
        for (size_t i = 1; i < points.size(); ++i)
            segments.emplace_back(origin + points[i - 1], origin + points[i]);
        painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        painter.drawLines(segments.data(), static_cast<int>(segments.size()));
        painter.setPen(Qt::NoPen);
        return;
    }
    QPainterPath line;
    line.reserve(static_cast<int>(points.size()));
    line.moveTo(origin + points.front());
    for (size_t i = 1; i < points.size(); ++i)
        line.lineTo(origin + points[i]);
    QPen pen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.strokePath(line, pen);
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
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Continuous corners approximated by circular ones.
    QPainterPath track;
    track.addRoundedRect(rect, trackRadius, trackRadius);
    painter.fillPath(track, KestroTheme::trackBg());
    painter.setClipPath(track, Qt::IntersectClip);

    const double top = scaleTop(primary, secondary, maxValue);
    drawSeries(painter, rect, seriesPoints(primary, top, rect.size()), primaryColor, 0.22, 1.7);
    if (secondary != nullptr)
        drawSeries(painter, rect, seriesPoints(*secondary, top, rect.size()), secondaryColor, 0.14, 1.3);
    painter.restore();
}

void AreaSparklineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_primary, m_secondary ? &*m_secondary : nullptr, m_maxValue,
        m_primaryColor.resolve(), m_secondaryColor.resolve());
}
