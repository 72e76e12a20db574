#include "menubar/StatusImageShapes.h"

#include "menubar/StatusTextLine.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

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
    QPainterPath shaft;
    shaft.moveTo(up(a, shaftFrom));
    shaft.lineTo(up(a, shaftTo));
    stroke(painter, shaft, width, Qt::RoundCap, color, true);
    QPainterPath head;
    head.moveTo(up(a - 2.15, wingY));
    head.lineTo(up(a, tipY));
    head.lineTo(up(a + 2.15, wingY));
    stroke(painter, head, width, Qt::RoundCap, color);
}

} // namespace StatusImageShapes
