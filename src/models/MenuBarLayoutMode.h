/*
 * Ties each menu-bar layout to its stored text and its two labels through one table, which the
 * shared enumeration helpers search in both directions.
 */
#pragma once

#include "models/EnumTable.h"

// How the status items are laid out.
enum class MenuBarLayoutMode {
    compactStack,
    singleIcon,
    modular,
};

template<> struct EnumTable<MenuBarLayoutMode> {
    using enum MenuBarLayoutMode;
    using Row = ShortTitledEnumRow<MenuBarLayoutMode>;
    // allCases keeps this row order, and the first row also answers for a value outside the table.
    static constexpr std::array rows {
        Row {compactStack, u"compactStack", u"融合双行（推荐 · 刘海屏友好）", u"融合双行"},
        Row {singleIcon, u"singleIcon", u"极简图标（单图标 26pt · 支持组合）", u"极简图标"},
        Row {modular, u"modular", u"独立模块（自由组合）", u"独立模块"},
    };
};

template<> constexpr auto allCases<MenuBarLayoutMode>()
{
    return enumtable::casesOf<MenuBarLayoutMode>();
}

inline std::optional<MenuBarLayoutMode> menuBarLayoutModeFromRaw(QStringView raw)
{
    return enumFromRaw<MenuBarLayoutMode>(raw);
}
