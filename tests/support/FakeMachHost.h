/*
 * Answers from fields the test sets, so two load samples differ only if the test changes ticks
 * between them.
 */
#pragma once

#include "platform/MachHost.h"

// Kernel counters scripted by the test; an unset value reads as a failure.
class FakeMachHost final : public MachHost {
public:
    bool processorLoad(std::vector<ProcessorTicks>& out) override
    {
        ++processorLoadCalls;
        // Cleared before the check, so a failed read leaves the caller an empty list and not its
        // previous sample.
        out.clear();
        if (!ticks)
            return false;
        out = *ticks;
        return true;
    }

    std::optional<VmStatistics> vmStatistics64() override { return vm; }
    int64_t pageSize() const override { return page; }
    std::array<double, 3> loadAverages() override { return loads; }

    std::optional<std::vector<ProcessorTicks>> ticks;
    std::optional<VmStatistics> vm;
    int64_t page = 16384;
    std::array<double, 3> loads {};
    int processorLoadCalls = 0;
};
