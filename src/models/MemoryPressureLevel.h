/*
 * Converts a memory-pressure level to and from its number, and maps it to the label and the shared
 * severity that stand for it.
 */
#pragma once

#include "models/MetricSeverity.h"

#include <QString>
#include <cstdint>
#include <optional>

// The kernel's memory-pressure level; the raw values follow the kernel's own bit values.
enum class MemoryPressureLevel : int {
    normal = 1,
    warning = 2,
    critical = 4,
};

inline int64_t rawValue(MemoryPressureLevel level)
{
    return static_cast<int64_t>(level);
}

// The values are matched whole, not tested as bits, so 3 or 6 gives nothing, just as 0 does.
inline std::optional<MemoryPressureLevel> memoryPressureLevelFromRaw(int64_t raw)
{
    switch (raw) {
    case 1:
        return MemoryPressureLevel::normal;
    case 2:
        return MemoryPressureLevel::warning;
    case 4:
        return MemoryPressureLevel::critical;
    default:
        return std::nullopt;
    }
}

inline QString label(MemoryPressureLevel level)
{
    switch (level) {
    case MemoryPressureLevel::normal:
        return QStringLiteral("正常");
    case MemoryPressureLevel::warning:
        return QStringLiteral("偏高");
    case MemoryPressureLevel::critical:
        return QStringLiteral("严重");
    }
    // Reached only by a value cast from a number outside the three cases; it reads as normal, as
    // in severity().
    return QStringLiteral("正常");
}

inline MetricSeverity severity(MemoryPressureLevel level)
{
    switch (level) {
    case MemoryPressureLevel::normal:
        return MetricSeverity::normal;
    case MemoryPressureLevel::warning:
        return MetricSeverity::warning;
    case MemoryPressureLevel::critical:
        return MetricSeverity::critical;
    }
    return MetricSeverity::normal;
}
