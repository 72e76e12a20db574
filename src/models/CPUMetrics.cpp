/*
 * Builds one shared reading on first use, with idleUsage at 100 to match zero totalUsage.
 */
#include "models/CPUMetrics.h"

const CPUMetrics& CPUMetrics::empty()
{
    static const CPUMetrics value {.timestamp = std::chrono::system_clock::now(), .idleUsage = 100};
    return value;
}
