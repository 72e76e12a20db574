/*
 * Builds a closed three-point path from the box's top centre through its bottom corners.
 */
#include "views/dashboard/TopCaretTriangle.h"

QPainterPath TopCaretTriangle::path(const QRectF& box)
{
    QPainterPath path;
    path.moveTo(box.center().x(), box.top());
    path.lineTo(box.right(), box.bottom());
    path.lineTo(box.left(), box.bottom());
    path.closeSubpath();
    return path;
}
