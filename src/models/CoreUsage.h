#pragma once

#include <cstdint>

// The usage of one logical core.
struct CoreUsage {
    int64_t id = 0;
    int64_t tierIndex = 0;
    double usagePercent = 0;
    double userPercent = 0;
    double systemPercent = 0;

    bool operator==(const CoreUsage&) const = default;
};
