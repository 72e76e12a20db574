#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <Qt>

#include "menubar/ShapeRaster.h"
#include "menubar/StatusItemRenderer.h"

class QPainter;
class QPainterPath;
class StatusTextLine;

// Drawing on a 22-point status image in y-up points. Circles, arcs, rounded rectangles and
// round-capped lines are drawn from their distance fields, straight into the image the painter
// paints on; `ontoEmpty` tells that nothing lies in the shape's place yet.
namespace StatusImageShapes {

inline constexpr qreal H = StatusItemRenderer::imageHeight;

// y-up points and rectangles in the painter's y-down space.
QPointF up(qreal x, qreal y);
QRectF upRect(qreal x, qreal y, qreal w, qreal h);
QColor withAlpha(QColor color, qreal alpha);

// A text on a baseline shared with others, starting at `x`.
void drawAt(QPainter& painter, const StatusTextLine& line, const QColor& color, qreal x, qreal baseline);

void fill(QPainter& painter, const QPainterPath& path, const QColor& color, bool ontoEmpty = false);
void fillUp(QPainter& painter, const QRectF& rectUp, const QColor& color);
ShapeRaster shapes(QPainter& painter);
ShapeRaster::Blend blendFor(const QColor& color, bool ontoEmpty);
void fillRounded(
    QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, bool ontoEmpty = false);
void strokeRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width,
    bool ontoEmpty = false);
// Lines and curves, with round joins.
void stroke(QPainter& painter, const QPainterPath& path, qreal width, Qt::PenCapStyle cap,
    const QColor& color, bool ontoEmpty = false);
// With round caps.
void strokeArc(QPainter& painter, QPointF centerUp, qreal radius, StatusItemRenderer::Arc arc,
    const QColor& color, qreal width, bool ontoEmpty = false);
void strokeCircle(QPainter& painter, QPointF centerUp, qreal radius, const QColor& color, qreal width,
    bool ontoEmpty = false);
// A vertical arrow on the line x = a: the shaft, and the head whose wings sit at `wingY` and whose
// tip is at `tipY`.
void strokeArrow(QPainter& painter, qreal a, qreal shaftFrom, qreal shaftTo, qreal wingY, qreal tipY,
    qreal width, const QColor& color);

} // namespace StatusImageShapes
