#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// The machine's processor and memory, probed once.
struct HardwareProfile {
    // One performance tier of cores.
    struct CoreTierInfo {
        int64_t id = 0;
        QString rawName {};
        QString displayName {};
        int64_t coreCount = 0;

        bool operator==(const CoreTierInfo&) const = default;
    };

    QString chipName {};
    QString modelIdentifier {};
    int64_t totalCores = 0;
    std::vector<CoreTierInfo> perfTiers {};
    uint64_t totalMemoryBytes = 0;
    bool isAppleSilicon = false;

    bool operator==(const HardwareProfile&) const = default;
};
