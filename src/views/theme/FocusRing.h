#pragma once

class QPainter;
class QPainterPath;
class QRectF;

// The ring around the control the keyboard is on: the accent blue, 2 wide.
class FocusRing {
public:
    static void paint(QPainter& painter, const QPainterPath& outline);
    // Around `rect`, with rounded corners of `radius`, 1.5 outside it.
    static void paint(QPainter& painter, const QRectF& rect, double radius);
};
