#include "menubar/StatusImageShapes.h"

#include "menubar/StatusTextLine.h"
#include "models/SmallCache.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Opaque colours are painted in Source mode: an opaque colour hides what lies under it either
// way, and Source skips the raster engine's hand-over of span batches to its thread pool, which
// costs more than shapes this small. Translucent colours are painted over what is there, unless
// the caller knows the place is still empty.
void setMode(QPainter& painter, const QColor& color, bool ontoEmpty)
{
    painter.setCompositionMode(color.alpha() == 255 || ontoEmpty ? QPainter::CompositionMode_Source
                                                                 : QPainter::CompositionMode_SourceOver);
}

} // namespace

namespace StatusImageShapes {

QPointF up(qreal x, qreal y)
{
    return {x, H - y};
}

QRectF upRect(qreal x, qreal y, qreal w, qreal h)
{
    return {x, H - y - h, w, h};
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

void drawAt(QPainter& painter, const StatusTextLine& line, const QColor& color, qreal x, qreal baseline)
{
    if (painter.isActive())
        line.draw(painter, {x, baseline}, color);
}

void fill(QPainter& painter, const QPainterPath& path, const QColor& color, bool ontoEmpty)
{
    setMode(painter, color, ontoEmpty);
    painter.fillPath(path, color);
}

void fillUp(QPainter& painter, const QRectF& rectUp, const QColor& color)
{
    setMode(painter, color, false);
    painter.fillRect(
        QRectF(rectUp.x(), H - rectUp.y() - rectUp.height(), rectUp.width(), rectUp.height()), color);
}

// Circles, arcs, rounded rectangles and round-capped lines are drawn from their distance fields,
// straight into the image the painter paints on.
ShapeRaster shapes(QPainter& painter)
{
    Q_ASSERT(painter.device()->devType() == QInternal::Image);
    return ShapeRaster(*static_cast<QImage*>(painter.device()));
}

ShapeRaster::Blend blendFor(const QColor& color, bool ontoEmpty)
{
    return color.alpha() == 255 || ontoEmpty ? ShapeRaster::Blend::source : ShapeRaster::Blend::sourceOver;
}

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, bool ontoEmpty)
{
    shapes(painter).fillRoundedRect(rect, radius, color, blendFor(color, ontoEmpty));
}

void strokeRounded(
    QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width, bool ontoEmpty)
{
    shapes(painter).strokeRoundedRect(rect, radius, width, color, blendFor(color, ontoEmpty));
}

// Lines and curves, with round joins.
void stroke(QPainter& painter, const QPainterPath& path, qreal width, Qt::PenCapStyle cap,
    const QColor& color, bool ontoEmpty)
{
    shapes(painter).strokePath(path, width, cap, color, blendFor(color, ontoEmpty));
}

// With round caps.
void strokeArc(QPainter& painter, QPointF centerUp, qreal radius, StatusItemRenderer::Arc arc,
    const QColor& color, qreal width, bool ontoEmpty)
{
    shapes(painter).strokeArc(up(centerUp.x(), centerUp.y()), radius, arc.startDegrees, arc.sweepDegrees,
        width, color, blendFor(color, ontoEmpty));
}

void strokeCircle(
    QPainter& painter, QPointF centerUp, qreal radius, const QColor& color, qreal width, bool ontoEmpty)
{
    shapes(painter).strokeCircle(
        up(centerUp.x(), centerUp.y()), radius, width, color, blendFor(color, ontoEmpty));
}

// A vertical arrow on the line x = a: the shaft, and the head whose wings sit at `wingY` and whose
// tip is at `tipY`.
void strokeArrow(QPainter& painter, qreal a, qreal shaftFrom, qreal shaftTo, qreal wingY, qreal tipY,
    qreal width, const QColor& color)
{
    Q_ASSERT(painter.device()->devType() == QInternal::Image);
    QImage& image = *static_cast<QImage*>(painter.device());
    const qreal ratio = image.devicePixelRatio();
    // The rate arrows look the same on every redraw, at the same place: each look is drawn once,
    // onto an empty strip as wide as the arrow, and copied over what is there after. The strip
    // keeps the arrow's place within its pixel column, so the copy is the drawing itself.
    const qreal column = std::floor(a * ratio);
    const int margin = static_cast<int>(std::ceil((2.15 + width) * ratio)) + 1;
    struct Look {
        qreal within, shaftFrom, shaftTo, wingY, tipY, width, ratio;
        quint64 color;
        int height;
        bool operator==(const Look&) const = default;
    };
    // Two arrows for each layout, palette and pixel ratio in use: a few kilobytes each.
    thread_local SmallCache<Look, QImage, 32> looks;
    const Look look {
        a * ratio - column, shaftFrom, shaftTo, wingY, tipY, width, ratio, color.rgba64(), image.height()};
    const QImage arrow = looks.get(look, [&] {
        QImage strip(2 * margin + 1, image.height(), QImage::Format_ARGB32_Premultiplied);
        strip.setDevicePixelRatio(ratio);
        strip.fill(Qt::transparent);
        QPainter onStrip(&strip);
        const qreal x = (margin + look.within) / ratio;
        QPainterPath shaft;
        shaft.moveTo(up(x, shaftFrom));
        shaft.lineTo(up(x, shaftTo));
        stroke(onStrip, shaft, width, Qt::RoundCap, color, true);
        QPainterPath head;
        head.moveTo(up(x - 2.15, wingY));
        head.lineTo(up(x, tipY));
        head.lineTo(up(x + 2.15, wingY));
        stroke(onStrip, head, width, Qt::RoundCap, color);
        return strip;
    });

    // Over what is there, as the shapes put a colour over it.
    const int left = static_cast<int>(column) - margin;
    const int from = std::max(0, -left);
    const int to = std::min(arrow.width(), image.width() - left);
    for (int y = 0; y < std::min(arrow.height(), image.height()); ++y) {
        const auto* source = reinterpret_cast<const uint32_t*>(arrow.constScanLine(y));
        auto* target = reinterpret_cast<uint32_t*>(image.scanLine(y)) + left;
        for (int x = from; x < to; ++x) {
            if (const uint32_t pixel = source[x]; pixel != 0)
                target[x] = pixel + ShapeRaster::byteMul(target[x], 255 - (pixel >> 24));
        }
    }
}

} // namespace StatusImageShapes
