#pragma once

#include "models/Timestamp.h"

#include <QString>
#include <cstdint>
#include <optional>

// One GPU reading; every figure is absent when the driver does not report it.
struct GPUMetrics {
    Timestamp timestamp {};
    QString modelName {};
    std::optional<double> deviceUtilization {};
    std::optional<double> rendererUtilization {};
    std::optional<double> tilerUtilization {};
    std::optional<uint64_t> inUseMemoryBytes {};
    std::optional<uint64_t> allocatedMemoryBytes {};

    bool operator==(const GPUMetrics&) const = default;

    static const GPUMetrics& empty();
};
