#pragma once

#include <QString>
#include <cstdint>

// One fan, speeds in revolutions per minute.
struct FanReading {
    int64_t id = 0;
    QString name {};
    double currentRPM = 0;
    double minRPM = 0;
    double maxRPM = 0;

    bool operator==(const FanReading&) const = default;

    // Where the current speed lies between minimum and maximum, 0 to 100. A fan without a usable
    // range reads 100 while it turns and 0 when it stands still.
    double speedPercent() const;
};
