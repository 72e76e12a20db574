/*
 * Turns animation progress into an eased position: the spring is a plain function wrapped in a
 * custom-type curve, the ease-out a single Bézier segment.
 */
#include "views/dashboard/MotionCurves.h"

#include <QPointF>

#include <cmath>
#include <numbers>

qreal MotionCurves::springPosition(qreal progress)
{
    if (progress <= 0)
        return 0;
    // Just before the end the formula gives about 1.0007, so pinning to 1 lands exactly on the
    // target without a visible jump.
    if (progress >= 1)
        return 1;
    // An underdamped unit step: natural frequency 2π / response, damped by the fraction.
    const double omega = 2 * std::numbers::pi / springResponse;
    const double decay = springDampingFraction * omega;
    const double damped = omega * std::sqrt(1 - springDampingFraction * springDampingFraction);
    const double t = progress * springDurationMs / 1000.0;
    return 1 - std::exp(-decay * t) * (std::cos(damped * t) + decay / damped * std::sin(damped * t));
}

QEasingCurve MotionCurves::spring()
{
    QEasingCurve curve;
    curve.setCustomType(&MotionCurves::springPosition);
    return curve;
}

QEasingCurve MotionCurves::easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}
