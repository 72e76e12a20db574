#pragma once

#include <QHashFunctions>

#include "models/EnumTable.h"
#include "views/theme/PastelTone.h"

// The four tabs of the preferences window, in the sidebar's order. Never stored.
enum class PrefsTab {
    menuBar,
    general,
    performance,
    alerts,
};

template<> struct EnumTable<PrefsTab> {
    using enum PrefsTab;
    using Row = TitledEnumRow<PrefsTab>;
    static constexpr std::array rows {
        Row {menuBar, u"menuBar", u"菜单栏"},
        Row {general, u"general", u"通用与外观"},
        Row {performance, u"performance", u"性能与采集"},
        Row {alerts, u"alerts", u"告警与通知"},
    };
};

template<> constexpr auto allCases<PrefsTab>()
{
    return enumtable::casesOf<PrefsTab>();
}

inline std::optional<PrefsTab> prefsTabFromRaw(QStringView raw)
{
    return enumFromRaw<PrefsTab>(raw);
}

// How a tab shows in the sidebar and the detail pane, besides its title.
struct PrefsTabLook {
    QString symbol;
    PastelTone tone;
    QString subtitle;
    // Whether the detail pane offers the reset-style pill on this tab.
    bool showsResetPill;

    static PrefsTabLook of(PrefsTab tab);
};
