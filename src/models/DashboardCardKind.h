/*
 * Pairs each dashboard card with its raw text in one compile-time table, and passes listing and
 * text lookup on to the shared enum helpers.
 */
#pragma once

#include "models/EnumTable.h"

// One card of the dashboard.
enum class DashboardCardKind {
    cpu,
    memory,
    thermal,
    gpu,
    network,
    disk,
    battery,
};

template<> struct EnumTable<DashboardCardKind> {
    using enum DashboardCardKind;
    using Row = EnumRow<DashboardCardKind>;
    // Each enumerator has one row, in declaration order; a new card needs a row here too.
    static constexpr std::array rows {
        Row {cpu, u"cpu"},
        Row {memory, u"memory"},
        Row {thermal, u"thermal"},
        Row {gpu, u"gpu"},
        Row {network, u"network"},
        Row {disk, u"disk"},
        Row {battery, u"battery"},
    };
};

template<> constexpr auto allCases<DashboardCardKind>()
{
    return enumtable::casesOf<DashboardCardKind>();
}

inline std::optional<DashboardCardKind> dashboardCardKindFromRaw(QStringView raw)
{
    return enumFromRaw<DashboardCardKind>(raw);
}
