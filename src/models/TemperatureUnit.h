#pragma once

#include "models/EnumTable.h"

// The unit temperatures are shown in; they are held in degrees Celsius throughout.
enum class TemperatureUnit {
    celsius,
    fahrenheit,
};

template<> struct EnumTable<TemperatureUnit> {
    using enum TemperatureUnit;
    using Row = TitledEnumRow<TemperatureUnit>;
    static constexpr std::array rows {
        Row {celsius, u"C", u"摄氏度 (°C)"},
        Row {fahrenheit, u"F", u"华氏度 (°F)"},
    };
};

template<> constexpr auto allCases<TemperatureUnit>()
{
    return enumtable::casesOf<TemperatureUnit>();
}

inline std::optional<TemperatureUnit> temperatureUnitFromRaw(QStringView raw)
{
    return enumFromRaw<TemperatureUnit>(raw);
}
