#pragma once

#include <Qt>

class QPainter;
class QPainterPath;
class QRectF;

// The ring around the control the keyboard is on: the accent blue, 2 wide.
class FocusRing {
public:
    static void paint(QPainter& painter, const QPainterPath& outline);
    // Around `rect`, with rounded corners of `radius`, 1.5 outside it.
    static void paint(QPainter& painter, const QRectF& rect, double radius);
    // Whether a control that takes the focus for `reason` shows the ring: the keyboard's focus
    // does (Tab, Shift+Tab, a shortcut), a click's does not, and a window's activation keeps
    // what the control showed (`before`).
    static bool showsFor(Qt::FocusReason reason, bool before);
};
