/*
 * Turns used and total bytes into a percentage, clamped because nothing here keeps usedBytes below
 * totalBytes, and holds a shared placeholder.
 */
#include "models/MemoryMetrics.h"

#include <algorithm>

double MemoryMetrics::usedPercent() const
{
    if (totalBytes == 0)
        return 0;
    const double percent = static_cast<double>(usedBytes) / static_cast<double>(totalBytes) * 100.0;
    return std::clamp(percent, 0.0, 100.0);
}

const MemoryMetrics& MemoryMetrics::empty()
{
    static const MemoryMetrics value {.timestamp = std::chrono::system_clock::now()};
    return value;
}
