#pragma once

#include "platform/Clock.h"

// CLOCK_BOOTTIME for rates (it keeps counting across suspend and never jumps) and the
// system clock for dates.
class LinuxClock final : public Clock {
public:
    double absoluteSeconds() const override;
    std::chrono::system_clock::time_point now() const override;
};
