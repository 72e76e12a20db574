#pragma once

#include "models/EnumTable.h"

// One module that the single-icon and per-module layouts can show.
enum class MenuBarModuleKind {
    cpu,
    memory,
    thermal,
    fan,
    network,
    gpu,
    battery,
};

template<> struct EnumTable<MenuBarModuleKind> {
    using enum MenuBarModuleKind;
    using Row = TitledEnumRow<MenuBarModuleKind>;
    static constexpr std::array rows {
        Row {cpu, u"cpu", u"CPU"},
        Row {memory, u"memory", u"内存"},
        Row {thermal, u"thermal", u"温度"},
        Row {fan, u"fan", u"风扇"},
        Row {network, u"network", u"网络"},
        Row {gpu, u"gpu", u"GPU"},
        Row {battery, u"battery", u"电池"},
    };
};

template<> constexpr auto allCases<MenuBarModuleKind>()
{
    return enumtable::casesOf<MenuBarModuleKind>();
}

inline std::optional<MenuBarModuleKind> menuBarModuleKindFromRaw(QStringView raw)
{
    return enumFromRaw<MenuBarModuleKind>(raw);
}

// The modules offered to the user and kept by the settings' module lists: all of them.
constexpr auto menuBarModuleKindAvailableCases()
{
    return allCases<MenuBarModuleKind>();
}
