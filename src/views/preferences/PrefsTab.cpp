/*
 * Gives each tab its fixed symbol, tone, descriptive line and flag.
 */
#include "views/preferences/PrefsTab.h"

PrefsTabLook PrefsTabLook::of(PrefsTab tab)
{
    switch (tab) {
    case PrefsTab::menuBar:
        return {QStringLiteral("menubar.rectangle"), PastelTone::blue,
            QStringLiteral("定制顶部状态栏排版、实时预览宽度预算与色彩策略"), true};
    case PrefsTab::general:
        return {QStringLiteral("paintpalette.fill"), PastelTone::purple,
            QStringLiteral("调整面板风格、浅深色外观、开机自启与计量单位"), true};
    case PrefsTab::performance:
        return {QStringLiteral("gauge.with.dots.needle.67percent"), PastelTone::green,
            QStringLiteral("控制后台采样频率、省电自动降频与置顶悬浮窗"), false};
    case PrefsTab::alerts:
        // Falls out to the return below, which also answers for a value outside the enum; without
        // a default, compilers can warn when a new tab has no case.
        break;
    }
    return {QStringLiteral("bell.badge.fill"), PastelTone::orange,
        QStringLiteral("配置持续超限阈值规则与防打扰冷却策略"), false};
}
