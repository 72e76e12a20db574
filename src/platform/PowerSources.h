#pragma once

#include <optional>
#include <vector>

#include "platform/PropertyDictionary.h"

// The power sources of the machine (batteries, adapters), each as a description with
// the keys "Type", "Current Capacity", "Max Capacity", "Is Charging",
// "Power Source State", "Time to Full Charge", "Time to Empty".
class PowerSources {
public:
    virtual ~PowerSources() = default;

    // The sources in the system's order, each with its description (nothing for a source
    // without one). Nothing when the information cannot be obtained at all.
    virtual std::optional<std::vector<std::optional<PropertyDictionary>>> snapshot() = 0;
};
