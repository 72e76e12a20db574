#pragma once

#include "models/MemoryPressureLevel.h"
#include "models/Timestamp.h"

#include <cstdint>

// One memory reading.
struct MemoryMetrics {
    Timestamp timestamp {};
    uint64_t totalBytes = 0;
    uint64_t usedBytes = 0;
    uint64_t appBytes = 0;
    uint64_t wiredBytes = 0;
    uint64_t compressedBytes = 0;
    uint64_t cachedBytes = 0;
    uint64_t freeBytes = 0;
    uint64_t swapUsedBytes = 0;
    uint64_t swapTotalBytes = 0;
    MemoryPressureLevel pressureLevel = MemoryPressureLevel::normal;
    double pressurePercent = 0;

    bool operator==(const MemoryMetrics&) const = default;

    // usedBytes as a share of totalBytes, 0 to 100; 0 when the total is unknown.
    double usedPercent() const;

    static const MemoryMetrics& empty();
};
