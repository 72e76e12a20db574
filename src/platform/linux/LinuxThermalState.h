#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/LinuxRoots.h"
#include "platform/linux/SysfsAttribute.h"

// The system's thermal state, 0 nominal to 3 critical, from the kernel's own thresholds: the
// trip points of the thermal zones that the zone's temperature has reached (critical or hot
// 3, passive 2, active 1) and the hwmon alarms that are raised (crit 3, max 2); the highest
// wins. Nothing readable reads as 0. The zones, trips and alarms are found once; their values
// are read anew on every call. The composition root hands `read` to the host facts.
class LinuxThermalState {
public:
    explicit LinuxThermalState(const LinuxRoots& roots);

    int64_t read() const;

private:
    struct Threshold {
        SysfsAttribute attribute;
        int64_t level = 0;
    };
    struct Zone {
        SysfsAttribute temperature;
        std::vector<Threshold> trips;
    };

    // The attributes keep their descriptors between reads.
    mutable std::vector<Zone> m_zones;
    mutable std::vector<Threshold> m_alarms;
};
