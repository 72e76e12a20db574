/*
 * Places a fan's current speed within its range as a percentage: 2000 between 1000 and 5000 gives
 * 25.
 */
#include "models/FanReading.h"

#include <algorithm>
#include <cmath>

double FanReading::speedPercent() const
{
    if (minRPM < maxRPM) {
        const double percent = (currentRPM - minRPM) / (maxRPM - minRPM) * 100.0;
        if (std::isnan(percent))
            return 0;
        return std::clamp(percent, 0.0, 100.0);
    }
    return currentRPM > 0 ? 100.0 : 0.0;
}
