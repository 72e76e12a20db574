#pragma once

#include "models/CoreTierUsage.h"
#include "models/CoreUsage.h"
#include "models/Timestamp.h"

#include <vector>

// One processor reading.
struct CPUMetrics {
    Timestamp timestamp {};
    double totalUsage = 0;
    double userUsage = 0;
    double systemUsage = 0;
    double idleUsage = 0;
    double loadAverage1m = 0;
    double loadAverage5m = 0;
    double loadAverage15m = 0;
    double uptimeSeconds = 0;
    std::vector<CoreTierUsage> coreTiers {};
    std::vector<CoreUsage> allCores {};

    bool operator==(const CPUMetrics&) const = default;

    // Stands in before the first reading; built on first use and never changed.
    static const CPUMetrics& empty();
};
