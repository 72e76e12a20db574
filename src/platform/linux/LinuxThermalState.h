#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/LinuxRoots.h"
#include "platform/linux/SysfsDirectory.h"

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
        std::string attribute;
        int64_t level = 0;
    };
    struct Zone {
        SysfsDirectory directory;
        std::vector<Threshold> trips;
    };
    struct Chip {
        SysfsDirectory directory;
        std::vector<Threshold> alarms;
    };

    std::vector<Zone> m_zones;
    std::vector<Chip> m_chips;
};
