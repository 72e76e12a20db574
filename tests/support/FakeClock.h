/*
 * Keeps seconds and a calendar date as plain fields that a test can set one by one, or move
 * together with advance().
 */
#pragma once

#include <chrono>

#include "platform/Clock.h"

// A clock that moves only when the test says so.
class FakeClock final : public Clock {
public:
    double absoluteSeconds() const override { return seconds; }
    std::chrono::system_clock::time_point now() const override { return date; }

    void advance(double by)
    {
        seconds += by;
        // The cast cuts the step to whole ticks of the system clock.
        date += std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(by));
    }

    double seconds = 1000.0;
    std::chrono::system_clock::time_point date = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
};
