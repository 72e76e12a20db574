/*
 * Defines the value that passes readings from the store to the menu-bar drawing code, holding its
 * own copies so that it does not follow the store afterwards.
 */
#pragma once

#include "models/BatteryMetrics.h"
#include "models/CPUMetrics.h"
#include "models/GPUMetrics.h"
#include "models/MemoryMetrics.h"
#include "models/MetricSeverity.h"
#include "models/NetworkMetrics.h"
#include "models/ThermalMetrics.h"

#include <vector>

class MetricsStore;

// The store's published readings and grades that the menu-bar images are drawn from.
struct MenuBarReadings {
    CPUMetrics cpu {};
    MemoryMetrics memory {};
    ThermalMetrics thermal {};
    GPUMetrics gpu {};
    NetworkMetrics network {};
    BatteryMetrics battery {};
    std::vector<double> cpuHistory {};
    std::vector<double> memoryHistory {};
    std::vector<double> thermalHistory {};
    std::vector<double> fanHistory {};
    std::vector<double> gpuHistory {};
    // Grades start as normal, so a value built without a store raises no warning.
    MetricSeverity cpuSeverity = MetricSeverity::normal;
    MetricSeverity memorySeverity = MetricSeverity::normal;
    MetricSeverity thermalSeverity = MetricSeverity::normal;
    MetricSeverity fanSeverity = MetricSeverity::normal;

    // For the main thread, like the store's getters it calls.
    static MenuBarReadings from(const MetricsStore& store);
};
