/*
 * Picks the fastest fan of a reading and supplies a shared placeholder reading.
 */
#include "models/ThermalMetrics.h"

#include <algorithm>

std::optional<FanReading> ThermalMetrics::primaryFan() const
{
    if (fans.empty())
        return std::nullopt;
    // max_element keeps the first of equal maxima.
    const auto fastest = std::max_element(fans.begin(), fans.end(),
        [](const FanReading& a, const FanReading& b) { return a.currentRPM < b.currentRPM; });
    return *fastest;
}

const ThermalMetrics& ThermalMetrics::empty()
{
    // Built once, on the first call, so later calls return that same timestamp.
    static const ThermalMetrics value {.timestamp = std::chrono::system_clock::now()};
    return value;
}
