/*
 * Keeps the innermost run() duration in one shared optional, which controls read while the action
 * changes them.
 */
#include "views/preferences/PrefsAnimation.h"

#include <QPointF>

namespace {
std::optional<int> current;
}

void PrefsAnimation::run(int durationMs, const std::function<void()>& action)
{
    const std::optional<int> outer = current;
    current = durationMs;
    action();
    // Brings back the outer duration, so a nested run() leaves the enclosing one in force.
    current = outer;
}

std::optional<int> PrefsAnimation::currentDurationMs()
{
    return current;
}

QEasingCurve PrefsAnimation::easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}
