#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>

#include "models/DashboardVisualStyle.h"
#include "models/MenuBarLayoutMode.h"
#include "models/ProductPage.h"
#include "views/preferences/PrefsTab.h"
#include "views/theme/PastelTone.h"

class AppSettings;
class CardTogglePill;
class LaunchAtLoginManager;
class LayoutModeCard;
class MetricsStore;
class PrefsPillButton;
class PrefsSidebarItem;
class PrefsText;
class PrefsWebLink;
class QScrollArea;
class QVBoxLayout;
class SelectableChip;
class VisualStyleCard;

// The preferences window's content: a sidebar with the product, the four tab buttons and the
// machine with the product web page, and a detail pane with the selected tab's title, subtitle,
// the reset-style pill and the tab's scrolling content. Edits the store's settings. Main thread
// only.
class PreferencesView final : public QWidget {
    Q_OBJECT

public:
    // `store` and `launchAtLogin` must outlive the view; the footer shows `productPage`, which
    // `openUrl` opens.
    PreferencesView(MetricsStore& store, LaunchAtLoginManager& launchAtLogin, ProductPage productPage,
        std::function<void(const QUrl&)> openUrl = defaultOpenUrl(), QWidget* parent = nullptr);

    // Opens addresses in the desktop's browser.
    static std::function<void(const QUrl&)> defaultOpenUrl();

    PrefsTab selectedTab() const { return m_selectedTab; }
    // Shows `tab`; its content is built anew, the other tabs' content is gone.
    void selectTab(PrefsTab tab);

    // The parts tests and the window drive.
    PrefsSidebarItem& sidebarItem(PrefsTab tab) const { return *m_sidebarItems.at(tab); }
    PrefsPillButton& resetPill() const { return *m_resetPill; }
    PrefsWebLink& webLink() const { return *m_webLink; }
    const PrefsText& detailTitle() const { return *m_title; }
    const PrefsText& detailSubtitle() const { return *m_subtitle; }
    // The line under the subtitle that says the settings cannot be saved; shown only then.
    const PrefsText& saveProblem() const { return *m_saveProblem; }
    QWidget* tabContent() const { return m_tabContent; }

    // The building blocks the tabs are made of.
    SelectableChip* selectableChip(
        const QString& title, bool isSelected, PastelTone tone, bool fullWidth, std::function<void()> action);
    CardTogglePill* cardTogglePill(const QString& title, const QString& icon, PastelTone tone, bool isOn,
        std::function<void(bool)> onChange);
    LayoutModeCard* layoutModeCard(MenuBarLayoutMode mode, const QString& title, const QString& desc,
        const QString& icon, PastelTone tone);
    VisualStyleCard* visualStyleCard(
        DashboardVisualStyle style, const QString& title, const QString& desc, PastelTone tone);

private:
    QWidget* sidebar();
    QWidget* detailPane();
    QWidget* contentFor(PrefsTab tab);
    QWidget* menuBarContent();
    QWidget* generalContent();
    QWidget* performanceContent();
    QWidget* alertsContent();

    MetricsStore& m_store;
    AppSettings& m_settings;
    LaunchAtLoginManager& m_launchAtLogin;
    ProductPage m_productPage;
    std::function<void(const QUrl&)> m_openUrl;
    PrefsTab m_selectedTab = PrefsTab::menuBar;

    std::map<PrefsTab, PrefsSidebarItem*> m_sidebarItems;
    PrefsText* m_title = nullptr;
    PrefsText* m_subtitle = nullptr;
    PrefsText* m_saveProblem = nullptr;
    PrefsPillButton* m_resetPill = nullptr;
    PrefsWebLink* m_webLink = nullptr;
    QVBoxLayout* m_contentStack = nullptr;
    QWidget* m_tabContent = nullptr;
};
