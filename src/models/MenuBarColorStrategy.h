#pragma once

#include "models/EnumTable.h"

// When the menu-bar images are drawn in colour instead of as template images.
// The two outer cases are stored under shorter names than their own.
enum class MenuBarColorStrategy {
    monochromeAlways,
    alertTintOnly,
    colorfulAlways,
};

template<> struct EnumTable<MenuBarColorStrategy> {
    using enum MenuBarColorStrategy;
    using Row = EnumRow<MenuBarColorStrategy>;
    static constexpr std::array rows {
        Row {monochromeAlways, u"monochrome"},
        Row {alertTintOnly, u"alertTintOnly"},
        Row {colorfulAlways, u"colorful"},
    };
};

template<> constexpr auto allCases<MenuBarColorStrategy>()
{
    return enumtable::casesOf<MenuBarColorStrategy>();
}

inline std::optional<MenuBarColorStrategy> menuBarColorStrategyFromRaw(QStringView raw)
{
    return enumFromRaw<MenuBarColorStrategy>(raw);
}
