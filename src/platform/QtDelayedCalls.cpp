/*
 * Passes the call to a single-shot timer bound to the context object.
 */
#include "platform/QtDelayedCalls.h"

#include <QTimer>

#include <utility>

void QtDelayedCalls::callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> call)
{
    QTimer::singleShot(delay, context, std::move(call));
}
