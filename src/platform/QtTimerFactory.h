#pragma once

#include "platform/TimerFactory.h"

// Repeating timers on the thread that asks for them.
class QtTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<RepeatingTimer> startRepeating(
        std::chrono::milliseconds interval, std::function<void()> onFire) override;
};
