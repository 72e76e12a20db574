#pragma once

#include <QPainterPath>
#include <QRectF>

// The dashboard bubble's caret: a triangle whose base lies along the bottom of its box, where
// the bubble begins, and whose apex points up at the status item.
class TopCaretTriangle {
public:
    TopCaretTriangle() = delete;

    // Apex at the top centre of `box`, base along its bottom edge.
    static QPainterPath path(const QRectF& box);
};
