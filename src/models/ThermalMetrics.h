#pragma once

#include "models/FanReading.h"
#include "models/TemperatureSensor.h"
#include "models/ThermalHealthState.h"
#include "models/Timestamp.h"

#include <optional>
#include <vector>

// One thermal reading.
struct ThermalMetrics {
    Timestamp timestamp {};
    std::optional<double> primaryCelsius {};
    std::optional<double> maxCelsius {};
    std::vector<TemperatureSensor> sensors {};
    std::vector<FanReading> fans {};
    ThermalHealthState thermalState = ThermalHealthState::nominal;

    bool operator==(const ThermalMetrics&) const = default;

    // The fastest fan; the earliest one in fans among equal speeds.
    std::optional<FanReading> primaryFan() const;
    bool hasFans() const { return !fans.empty(); }

    static const ThermalMetrics& empty();
};
