#pragma once

#include <cstdint>

// Facts about the running host and this process.
class HostInfo {
public:
    virtual ~HostInfo() = default;

    // Seconds since the system started (time spent asleep not included).
    virtual double systemUptime() const = 0;
    // Logical processors online; at least 1.
    virtual int32_t processorCount() const = 0;
    // Physical memory in bytes.
    virtual uint64_t physicalMemory() const = 0;
    // This process's identifier.
    virtual int32_t processIdentifier() const = 0;
    // True while the system runs in its power-saving mode. Never blocks.
    virtual bool isLowPowerModeEnabled() const = 0;
    // The system's thermal state: 0 nominal, 1 fair, 2 serious, 3 critical; other values
    // may appear and are the caller's to judge.
    virtual int64_t thermalStateRaw() const = 0;
    // True only on an arm64 processor of the maker whose hardware the program's
    // fallback names describe.
    virtual bool isAppleSilicon() const = 0;
};
