#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/RepeatingTimer.h"

// Makes the main thread's repeating timers.
class TimerFactory {
public:
    virtual ~TimerFactory() = default;

    // Starts a timer on the main thread whose first deadline is one interval from now and that
    // repeats every interval, allowing about 150 ms of slack. `onFire` runs on the main thread
    // each time it fires, until the returned handle is destroyed.
    virtual std::unique_ptr<RepeatingTimer> startRepeating(
        std::chrono::milliseconds interval, std::function<void()> onFire)
        = 0;
};
