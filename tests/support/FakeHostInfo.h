/*
 * Answers each query straight from a public field, so a change made between two calls shows in the
 * next answer.
 */
#pragma once

#include "platform/HostInfo.h"

// Host facts set field by field by the test.
class FakeHostInfo final : public HostInfo {
public:
    double systemUptime() const override { return uptime; }
    int32_t processorCount() const override { return processors; }
    uint64_t physicalMemory() const override { return memory; }
    int32_t processIdentifier() const override { return pid; }
    bool isLowPowerModeEnabled() const override { return lowPowerMode; }
    int64_t thermalStateRaw() const override { return thermalState; }
    bool isAppleSilicon() const override { return appleSilicon; }

    double uptime = 12345.0;
    int32_t processors = 8;
    // 16 GiB, or 17,179,869,184 bytes; without the 64-bit suffix the shift would not fit an int.
    uint64_t memory = 16ULL << 30;
    int32_t pid = 4242;
    bool lowPowerMode = false;
    int64_t thermalState = 0;
    bool appleSilicon = false;
};
