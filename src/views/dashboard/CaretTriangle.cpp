/*
 * Builds a closed three-point path from a rectangle, swapping the edges that hold apex and base
 * when pointing down.
 */
#include "views/dashboard/CaretTriangle.h"

QPainterPath CaretTriangle::path(const QRectF& box, bool pointingDown)
{
    const qreal apex = pointingDown ? box.bottom() : box.top();
    const qreal base = pointingDown ? box.top() : box.bottom();
    QPainterPath path;
    path.moveTo(box.center().x(), apex);
    path.lineTo(box.right(), base);
    path.lineTo(box.left(), base);
    path.closeSubpath();
    return path;
}
