#pragma once

#include "models/EnumTable.h"

// The kinds of sustained breach that raise a notification, in the order the rules run.
enum class AlertKind {
    highCPU,
    highTemperature,
    highFanSpeed,
    memoryPressure,
    lowDiskSpace,
};

template<> struct EnumTable<AlertKind> {
    using enum AlertKind;
    using Row = EnumRow<AlertKind>;
    static constexpr std::array rows {
        Row {highCPU, u"highCPU"},
        Row {highTemperature, u"highTemperature"},
        Row {highFanSpeed, u"highFanSpeed"},
        Row {memoryPressure, u"memoryPressure"},
        Row {lowDiskSpace, u"lowDiskSpace"},
    };
};

template<> constexpr auto allCases<AlertKind>()
{
    return enumtable::casesOf<AlertKind>();
}

inline std::optional<AlertKind> alertKindFromRaw(QStringView raw)
{
    return enumFromRaw<AlertKind>(raw);
}
