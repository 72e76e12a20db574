#pragma once

#include "models/AllCases.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

// The settings' choice enumerations describe their cases once, as a table of rows in declared
// order, and share the conversions below. A header specialises EnumTable<E> with
// `static constexpr std::array rows {...}` of one of the row types.

template<typename E> struct EnumTable;

// A case and its stored value: a text, or a number for the numeric ones.
template<typename E, typename Raw = std::u16string_view> struct EnumRow {
    E value;
    Raw raw;
};

// A case with its stored value and the label the menus and preferences show.
template<typename E> struct TitledEnumRow {
    E value;
    std::u16string_view raw;
    std::u16string_view title;
};

// A case with a long and a short label.
template<typename E> struct ShortTitledEnumRow {
    E value;
    std::u16string_view raw;
    std::u16string_view title;
    std::u16string_view shortTitle;
};

template<typename E>
concept TabledEnum = std::is_enum_v<E> && requires
{
    EnumTable<E>::rows;
};

template<typename E>
concept TitledEnum = TabledEnum<E> && requires
{
    EnumTable<E>::rows[0].title;
};

template<typename E>
concept ShortTitledEnum = TabledEnum<E> && requires
{
    EnumTable<E>::rows[0].shortTitle;
};

namespace enumtable {

template<typename E> constexpr const auto& rowOf(E value)
{
    for (const auto& row : EnumTable<E>::rows) {
        if (row.value == value)
            return row;
    }
    // A value outside the table can only come from a cast; it reads as the first case.
    return EnumTable<E>::rows[0];
}

template<typename E> constexpr auto casesOf()
{
    constexpr const auto& rows = EnumTable<E>::rows;
    std::array<E, rows.size()> cases {};
    for (std::size_t i = 0; i < rows.size(); ++i)
        cases[i] = rows[i].value;
    return cases;
}

inline QString text(std::u16string_view text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

} // namespace enumtable

// The stored value: a text, or the number of a numeric enumeration.
template<TabledEnum E> auto rawValue(E value)
{
    const auto& raw = enumtable::rowOf(value).raw;
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(raw)>, std::u16string_view>)
        return enumtable::text(raw);
    else
        return raw;
}

// The case whose stored value is exactly `raw` (whole text, case-sensitive; numbers by equality).
template<TabledEnum E, typename Raw> std::optional<E> enumFromRaw(const Raw& raw)
{
    for (const auto& row : EnumTable<E>::rows) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(row.raw)>, std::u16string_view>) {
            if (QStringView(raw) == QStringView(row.raw.data(), static_cast<qsizetype>(row.raw.size())))
                return row.value;
        } else if (raw == row.raw) {
            return row.value;
        }
    }
    return std::nullopt;
}

template<TitledEnum E> QString title(E value)
{
    return enumtable::text(enumtable::rowOf(value).title);
}

template<ShortTitledEnum E> QString shortTitle(E value)
{
    return enumtable::text(enumtable::rowOf(value).shortTitle);
}
