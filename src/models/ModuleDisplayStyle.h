/*
 * Ties each drawing style to its stored text and its menu label through one table, read by the
 * shared enumeration helpers in both directions.
 */
#pragma once

#include "models/EnumTable.h"

// How one item of the per-module layout is drawn.
enum class ModuleDisplayStyle {
    valueOnly,
    iconAndValue,
    sparkline,
    bar,
    ring,
};

template<> struct EnumTable<ModuleDisplayStyle> {
    using enum ModuleDisplayStyle;
    using Row = TitledEnumRow<ModuleDisplayStyle>;
    // The second column is what gets matched when a stored style is read back, so changing it
    // orphans saved values; the third is display only.
    static constexpr std::array rows {
        Row {valueOnly, u"valueOnly", u"纯数值"},
        Row {iconAndValue, u"iconAndValue", u"标签 + 数值"},
        Row {sparkline, u"sparkline", u"微缩折线图"},
        Row {bar, u"bar", u"实时柱状图"},
        Row {ring, u"ring", u"环形进度"},
    };
};

template<> constexpr auto allCases<ModuleDisplayStyle>()
{
    return enumtable::casesOf<ModuleDisplayStyle>();
}

inline std::optional<ModuleDisplayStyle> moduleDisplayStyleFromRaw(QStringView raw)
{
    return enumFromRaw<ModuleDisplayStyle>(raw);
}
