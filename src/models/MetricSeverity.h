#pragma once

#include <cstdint>
#include <optional>

// The shared grade. The built-in comparisons of a scoped enumeration order it by raw value,
// so std::max of several grades is the highest one.
enum class MetricSeverity : int {
    normal = 0,
    warning = 1,
    critical = 2,
};

inline int64_t rawValue(MetricSeverity severity)
{
    return static_cast<int64_t>(severity);
}

inline std::optional<MetricSeverity> metricSeverityFromRaw(int64_t raw)
{
    switch (raw) {
    case 0:
        return MetricSeverity::normal;
    case 1:
        return MetricSeverity::warning;
    case 2:
        return MetricSeverity::critical;
    default:
        return std::nullopt;
    }
}
