/*
 * Builds one shared blank reading on the first call, stamped with that moment.
 */
#include "models/BatteryMetrics.h"

const BatteryMetrics& BatteryMetrics::empty()
{
    static const BatteryMetrics value {.timestamp = std::chrono::system_clock::now()};
    return value;
}
