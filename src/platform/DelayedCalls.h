#pragma once

#include <chrono>
#include <functional>

class QObject;

// Work for the main thread a little later.
class DelayedCalls {
public:
    virtual ~DelayedCalls() = default;

    // Runs `call` on the main thread once `delay` has passed, unless `context` (a main-thread
    // object) has been destroyed by then.
    virtual void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> call) = 0;
};
