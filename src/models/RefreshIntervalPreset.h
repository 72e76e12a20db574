/*
 * Ties each sampling preset to its length in seconds through one table, read by the shared
 * enumeration helpers in both directions.
 */
#pragma once

#include "models/EnumTable.h"

// The configured sampling interval; stored as its number of seconds.
enum class RefreshIntervalPreset {
    fast,
    standard,
    balanced,
    powerSaver,
};

template<> struct EnumTable<RefreshIntervalPreset> {
    using enum RefreshIntervalPreset;
    using Row = EnumRow<RefreshIntervalPreset, double>;
    static constexpr std::array rows {
        Row {fast, 0.5},
        Row {standard, 1.0},
        Row {balanced, 2.0},
        Row {powerSaver, 5.0},
    };
};

template<> constexpr auto allCases<RefreshIntervalPreset>()
{
    return enumtable::casesOf<RefreshIntervalPreset>();
}

// Compared by exact equality, with no nearest match: 2.0 gives balanced, while 1.5 gives nothing.
inline std::optional<RefreshIntervalPreset> refreshIntervalPresetFromRaw(double raw)
{
    return enumFromRaw<RefreshIntervalPreset>(raw);
}
