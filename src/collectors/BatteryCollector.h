#pragma once

#include <cstdint>
#include <optional>

#include "models/BatteryMetrics.h"
#include "models/Timestamp.h"
#include "platform/Clock.h"
#include "platform/PowerSources.h"
#include "platform/PropertyDictionary.h"
#include "platform/Registry.h"

// Reads the internal battery from the power sources and the smart-battery registry entry
// and merges both into one BatteryMetrics. Keeps nothing between samples.
class BatteryCollector {
public:
    // What one internal-battery power source says.
    struct PowerSourceReading {
        double chargePercent = 0;
        bool isCharging = false;
        bool isPluggedIn = false;
        std::optional<int64_t> timeRemainingMinutes;

        bool operator==(const PowerSourceReading&) const = default;
    };

    BatteryCollector(PowerSources& powerSources, Registry& registry, const Clock& clock);

    BatteryMetrics sample();

    // Absent when the description is not the internal battery.
    static std::optional<PowerSourceReading> parseIOPSPowerSource(const PropertyDictionary& description);

    static BatteryMetrics mergeMetrics(bool iopsPresent, double iopsChargePercent, bool iopsIsCharging,
        bool iopsChargePluggedIn, std::optional<int64_t> iopsTimeRemainingMinutes,
        const std::optional<PropertyDictionary>& smartBatteryProps, Timestamp timestamp);

private:
    PowerSources& m_powerSources;
    Registry& m_registry;
    const Clock& m_clock;
};
