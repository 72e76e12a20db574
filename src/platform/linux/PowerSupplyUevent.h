#pragma once

#include <cstdint>
#include <optional>

// What one /sys/class/power_supply/<name>/uevent says, in the kernel's own units:
// microvolts, microamperes, microwatts, microampere-hours, microwatt-hours, tenths of a
// degree Celsius, seconds. A value that is missing or not a whole number is absent.
struct PowerSupplyUevent {
    enum class Type { unknown, battery, ups, adapter };
    enum class Status { unknown, charging, discharging, notCharging, full };

    Type type = Type::unknown;
    Status status = Status::unknown;
    bool deviceScope = false; // a peripheral's own battery or charger, not the machine's

    std::optional<int64_t> online;
    std::optional<int64_t> present;
    std::optional<int64_t> capacity; // percent
    std::optional<int64_t> cycleCount;
    std::optional<int64_t> voltageNow;
    std::optional<int64_t> voltageMinDesign;
    std::optional<int64_t> voltageMax;
    std::optional<int64_t> currentNow;
    std::optional<int64_t> currentMax;
    std::optional<int64_t> powerNow;
    std::optional<int64_t> chargeNow;
    std::optional<int64_t> chargeFull;
    std::optional<int64_t> chargeFullDesign;
    std::optional<int64_t> energyNow;
    std::optional<int64_t> energyFull;
    std::optional<int64_t> energyFullDesign;
    std::optional<int64_t> temp;
    std::optional<int64_t> timeToEmptyNow;
    std::optional<int64_t> timeToEmptyAvg;
    std::optional<int64_t> timeToFullNow;
    std::optional<int64_t> timeToFullAvg;

    bool operator==(const PowerSupplyUevent&) const = default;
};
