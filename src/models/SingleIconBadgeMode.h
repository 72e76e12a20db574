#pragma once

#include "models/EnumTable.h"

// When the single-icon layout tags its rings with letters. `automatic` is stored as "auto",
// a word C++ keeps for itself.
enum class SingleIconBadgeMode {
    automatic,
    always,
    none,
};

template<> struct EnumTable<SingleIconBadgeMode> {
    using enum SingleIconBadgeMode;
    using Row = TitledEnumRow<SingleIconBadgeMode>;
    static constexpr std::array rows {
        Row {automatic, u"auto", u"多环自动"},
        Row {always, u"always", u"始终显示"},
        Row {none, u"none", u"纯净闭环"},
    };
};

template<> constexpr auto allCases<SingleIconBadgeMode>()
{
    return enumtable::casesOf<SingleIconBadgeMode>();
}

inline std::optional<SingleIconBadgeMode> singleIconBadgeModeFromRaw(QStringView raw)
{
    return enumFromRaw<SingleIconBadgeMode>(raw);
}
