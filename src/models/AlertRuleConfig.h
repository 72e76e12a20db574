#pragma once

#include <cstdint>

// The thresholds, durations and switches of the alerts; the settings keep one of these.
struct AlertRuleConfig {
    bool cpuAlertEnabled = true;
    double cpuThresholdPercent = 90;
    int64_t cpuDurationSeconds = 30;
    bool tempAlertEnabled = true;
    double tempThresholdCelsius = 90;
    int64_t tempDurationSeconds = 15;
    bool fanAlertEnabled = false;
    double fanThresholdPercent = 85;
    int64_t fanDurationSeconds = 20;
    bool memoryPressureAlertEnabled = true;
    bool alertOnMemoryWarning = false;
    bool diskAlertEnabled = true;
    double diskLowGBThreshold = 15;
    int64_t cooldownMinutes = 5;
    bool muteWhenLowPowerOrPresentation = true;

    bool operator==(const AlertRuleConfig&) const = default;
};
