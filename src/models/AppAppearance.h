/*
 * Defines the three window appearances, with a table giving each case its raw name and Chinese
 * title, and the functions that list the cases and look one up from raw text.
 */
#pragma once

#include "models/EnumTable.h"

// The appearance of the program's windows.
enum class AppAppearance {
    system,
    light,
    dark,
};

template<> struct EnumTable<AppAppearance> {
    using enum AppAppearance;
    using Row = TitledEnumRow<AppAppearance>;
    static constexpr std::array rows {
        Row {system, u"system", u"跟随系统"},
        Row {light, u"light", u"浅色"},
        Row {dark, u"dark", u"深色"},
    };
};

template<> constexpr auto allCases<AppAppearance>()
{
    return enumtable::casesOf<AppAppearance>();
}

inline std::optional<AppAppearance> appAppearanceFromRaw(QStringView raw)
{
    return enumFromRaw<AppAppearance>(raw);
}
