#pragma once

#include "models/EnumTable.h"

// The style of the dashboard cards: neutral cards with tone pills, or cards tinted in their tone.
enum class DashboardVisualStyle {
    cleanPills,
    pastelCards,
};

template<> struct EnumTable<DashboardVisualStyle> {
    using enum DashboardVisualStyle;
    using Row = TitledEnumRow<DashboardVisualStyle>;
    static constexpr std::array rows {
        Row {cleanPills, u"cleanPills", u"纯白画布 + 糖果胶囊（推荐）"},
        Row {pastelCards, u"pastelCards", u"全糖果柔色卡片"},
    };
};

template<> constexpr auto allCases<DashboardVisualStyle>()
{
    return enumtable::casesOf<DashboardVisualStyle>();
}

inline std::optional<DashboardVisualStyle> dashboardVisualStyleFromRaw(QStringView raw)
{
    return enumFromRaw<DashboardVisualStyle>(raw);
}
