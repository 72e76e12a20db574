#pragma once

#include <QPainterPath>
#include <QRectF>

// The dashboard bubble's caret: a triangle whose base lies along the edge of its box where the
// bubble begins, and whose apex points away from the bubble at the status item.
class CaretTriangle {
public:
    CaretTriangle() = delete;

    // Apex at the top centre of `box` and base along its bottom edge, or, `pointingDown`, apex
    // at the bottom centre and base along the top edge.
    static QPainterPath path(const QRectF& box, bool pointingDown = false);
};
