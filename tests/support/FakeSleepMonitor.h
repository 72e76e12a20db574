#pragma once

#include "platform/SleepMonitor.h"

// Sleeps and wakes when the test says so.
class FakeSleepMonitor final : public SleepMonitor {
public:
    void sleep() { emit willSleep(); }
    void wake() { emit didWake(); }
};
