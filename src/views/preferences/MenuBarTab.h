#pragma once

#include <QString>

#include <vector>

#include "models/MenuBarColorStrategy.h"
#include "models/MenuBarLayoutMode.h"
#include "models/MenuBarModuleKind.h"
#include "views/preferences/PrefsTabPage.h"
#include "views/theme/PastelTone.h"

class AppSettings;
class QHBoxLayout;
class LiveMenuBarPreview;
class MetricsStore;
class PastelPill;
class PreferencesView;
class PrefsSectionCard;
class PrefsSlider;

// The menu-bar tab: the live preview, the three layout cards, the options of the current layout
// (two-row switches; single-icon modules, badge and order; modular modules and display style),
// the colour strategy and the status items' background opacity. Every control writes its
// setting at once; the status items follow through their own observers. Main thread only.
class MenuBarTab final : public PrefsTabPage {
    Q_OBJECT

public:
    // `view` makes the building blocks; `store` must outlive the tab.
    MenuBarTab(PreferencesView& view, MetricsStore& store, QWidget* parent = nullptr);

    // The third card's title, symbol and tone for a layout.
    struct LayoutCardLook {
        QString title;
        QString icon;
        PastelTone tone;
    };
    static LayoutCardLook layoutCardLook(MenuBarLayoutMode mode);
    static QString colorStrategyLabel(MenuBarColorStrategy strategy);
    // The opacity slider stands on 21 positions, 0 to 20, one per 5 %.
    static constexpr int opacityPositions = 20;
    static int opacityPosition(double opacity);
    static double opacityAt(int position);
    // "45%": the held opacity as a whole percentage, truncated.
    static QString opacityText(double opacity);

    LiveMenuBarPreview& preview() const { return *m_preview; }
    // The card of the current layout's options.
    PrefsSectionCard* layoutOptionsCard() const { return m_optionsCard; }
    PrefsSlider& opacitySlider() const { return *m_opacitySlider; }
    const PastelPill& opacityPill() const { return *m_opacityPill; }

private:
    PrefsSectionCard* previewCard();
    PrefsSectionCard* layoutCard();
    PrefsSectionCard* optionsCard(MenuBarLayoutMode mode);
    PrefsSectionCard* colorCard();
    QWidget* compactOptions();
    QWidget* singleIconOptions();
    QWidget* modularOptions();
    // A chip for each module that `toggle` adds to or takes from the list `chosen` gives, shown
    // selected while the list holds it.
    QHBoxLayout* moduleChips(PastelTone tone, void (AppSettings::*toggle)(MenuBarModuleKind),
        const std::vector<MenuBarModuleKind>& (AppSettings::*chosen)() const);
    QWidget* orderRow();
    // Puts the options card of the current layout in place when the layout changed.
    void showOptionsCard();
    void showOrderRow();

    PreferencesView& m_view;
    MetricsStore& m_store;
    AppSettings& m_settings;
    LiveMenuBarPreview* m_preview = nullptr;
    PrefsSectionCard* m_optionsCard = nullptr;
    MenuBarLayoutMode m_optionsMode = MenuBarLayoutMode::compactStack;
    // The single-icon card's order row and the list it was built for.
    QWidget* m_orderRoom = nullptr;
    QWidget* m_orderRow = nullptr;
    std::vector<MenuBarModuleKind> m_orderItems;
    PrefsSlider* m_opacitySlider = nullptr;
    PastelPill* m_opacityPill = nullptr;
};
