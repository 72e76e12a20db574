/*
 * Turns the system's thermal state between its integer form and an enum, and derives from it a
 * display label and a severity grade. A raw number passes through thermalHealthStateFromRaw first,
 * which rejects unknown values, so the label and severity switches normally see one of the four
 * states.
 */
#pragma once

#include "models/MetricSeverity.h"

#include <QString>
#include <cstdint>
#include <optional>

// The system's thermal state.
enum class ThermalHealthState : int {
    nominal = 0,
    fair = 1,
    serious = 2,
    critical = 3,
};

inline int64_t rawValue(ThermalHealthState state)
{
    return static_cast<int64_t>(state);
}

// Values outside 0 to 3 give nothing instead of being cast, so 4 or -1 never becomes a state
// without a name.
inline std::optional<ThermalHealthState> thermalHealthStateFromRaw(int64_t raw)
{
    switch (raw) {
    case 0:
        return ThermalHealthState::nominal;
    case 1:
        return ThermalHealthState::fair;
    case 2:
        return ThermalHealthState::serious;
    case 3:
        return ThermalHealthState::critical;
    default:
        return std::nullopt;
    }
}

inline QString label(ThermalHealthState state)
{
    switch (state) {
    case ThermalHealthState::nominal:
        return QStringLiteral("正常");
    case ThermalHealthState::fair:
        return QStringLiteral("偏热");
    case ThermalHealthState::serious:
        return QStringLiteral("高温降频风险");
    case ThermalHealthState::critical:
        return QStringLiteral("严重过热");
    }
    // Reached only by a value forced into the enum from outside its enumerators.
    return QStringLiteral("正常");
}

// A fair state is still normal: only throttling risk and beyond raise the grade.
inline MetricSeverity severity(ThermalHealthState state)
{
    switch (state) {
    case ThermalHealthState::nominal:
    case ThermalHealthState::fair:
        return MetricSeverity::normal;
    case ThermalHealthState::serious:
        return MetricSeverity::warning;
    case ThermalHealthState::critical:
        return MetricSeverity::critical;
    }
    return MetricSeverity::normal;
}
