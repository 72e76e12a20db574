#pragma once

#include <QEasingCurve>

// The timing of the dashboard's animations, as easing curves over fixed durations for
// QVariantAnimation.
class MotionCurves {
public:
    MotionCurves() = delete;

    // Card expansion: a spring of response 0.24 s and damping fraction 0.86. Nearly critically
    // damped, it overshoots by half a percent and has settled to a thousandth after the duration.
    static constexpr double springResponse = 0.24;
    static constexpr double springDampingFraction = 0.86;
    static constexpr int springDurationMs = 350;
    // Progress 0...1 of the spring's duration to its position (0 at the start, 1 at the end).
    static qreal springPosition(qreal progress);
    static QEasingCurve spring();

    // Hover changes of the dashboard header: ease-out over 0.12 s.
    static constexpr int hoverDurationMs = 120;
    // The standard ease-out timing function, a cubic Bézier through (0, 0), (0.58, 1).
    static QEasingCurve easeOut();
};
