/*
 * Holds a battery reading as plain values, with optionals for figures that can be absent.
 */
#pragma once

#include "models/Timestamp.h"

#include <cstdint>
#include <optional>

// One battery and power-adapter reading.
struct BatteryMetrics {
    Timestamp timestamp {};
    bool isPresent = false;
    double chargePercent = 0;
    bool isCharging = false;
    bool isPluggedIn = false;
    // An absent value is not zero: an empty optional compares unequal to one holding 0.
    std::optional<double> powerWatts {};
    std::optional<int64_t> adapterWatts {};
    std::optional<int64_t> cycleCount {};
    std::optional<double> healthPercent {};
    std::optional<double> temperatureCelsius {};
    std::optional<int64_t> timeRemainingMinutes {};

    // Compares timestamps too, so equal figures taken at different moments differ.
    bool operator==(const BatteryMetrics&) const = default;

    static const BatteryMetrics& empty();
};
