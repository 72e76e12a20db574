#pragma once

#include "models/CoreUsage.h"

#include <QString>
#include <cstdint>
#include <vector>

// One group of cores of the same performance tier.
struct CoreTierUsage {
    int64_t id = 0;
    QString name {};
    double averagePercent = 0;
    std::vector<CoreUsage> cores {};

    bool operator==(const CoreTierUsage&) const = default;
};
