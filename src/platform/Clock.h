#pragma once

#include <chrono>

// Time as the collectors and the store see it.
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds on a clock that never jumps and keeps counting across sleep; only
    // differences are meaningful. Rates and per-process shares are timed with it.
    virtual double absoluteSeconds() const = 0;

    // The current date, stamped on every reading.
    virtual std::chrono::system_clock::time_point now() const = 0;
};
