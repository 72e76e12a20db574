#pragma once

#include <cstdint>

#include "models/MemoryMetrics.h"
#include "models/MemoryPressureLevel.h"
#include "platform/Clock.h"
#include "platform/HostInfo.h"
#include "platform/MachHost.h"
#include "platform/Sysctl.h"

// One memory reading per call from the page counts, the swap usage and the kernel's
// pressure level. Page size and physical memory are read once, when created (on the main
// thread); sample() runs on the collector queue and keeps nothing between calls.
class MemoryCollector {
public:
    MemoryCollector(MachHost& machHost, Sysctl& sysctl, const HostInfo& hostInfo, const Clock& clock);
    MemoryCollector(const MemoryCollector&) = delete;
    MemoryCollector& operator=(const MemoryCollector&) = delete;

    uint64_t pageSize() const { return m_pageSize; }
    uint64_t totalMemoryBytes() const { return m_totalMemoryBytes; }

    // Never fails: unreadable page counts give MemoryMetrics::empty().
    MemoryMetrics sample();

    static MemoryPressureLevel pressureLevelFromRaw(int32_t raw);

    // The pressure shown: wired and compressed memory and the swap in use, bounded by the level.
    static double pressurePercent(MemoryPressureLevel level, uint64_t totalBytes, uint64_t swapUsedBytes,
        uint64_t wiredAndCompressedBytes);

private:
    MachHost& m_machHost;
    Sysctl& m_sysctl;
    const Clock& m_clock;
    uint64_t m_pageSize = 0;
    uint64_t m_totalMemoryBytes = 0;
};
