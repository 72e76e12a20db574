#pragma once

#include "models/SensorCategory.h"

#include <QString>

// One temperature reading; source names the reading path that produced it.
struct TemperatureSensor {
    QString id {};
    QString name {};
    SensorCategory category = SensorCategory::other;
    double celsius = 0;
    QString source {};

    bool operator==(const TemperatureSensor&) const = default;
};
