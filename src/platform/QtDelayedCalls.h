#pragma once

#include "platform/DelayedCalls.h"

// Single-shot timers on the main thread, tied to their context object.
class QtDelayedCalls final : public DelayedCalls {
public:
    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> call) override;
};
