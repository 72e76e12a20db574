#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "menubar/CompactStackImage.h"
#include "menubar/ModuleImage.h"
#include "menubar/SingleIconImage.h"
#include "menubar/StatusItemImage.h"
#include "menubar/StatusMenuEntry.h"
#include "models/MenuBarModuleKind.h"
#include "models/ProductPage.h"
#include "models/TemperatureUnit.h"

class AppSettings;
class MetricsStore;
class StatusBar;
class StatusItem;
struct CPUMetrics;
struct MemoryMetrics;
struct ThermalMetrics;
enum class StatusItemClick;

// The program's presence in the status area: the status items of the current layout with their
// images, lengths and tool tip, the clicks on them and the status menu. Main thread only.
class StatusBarController final : public QObject {
    Q_OBJECT

public:
    // What the status menu's entries for other programs and for quitting do.
    struct SystemActions {
        std::function<void()> openSystemMonitor;
        // Whether there is a system monitor to open, asked whenever the menu is built; when not
        // given, whether openSystemMonitor is.
        std::function<bool()> hasSystemMonitor;
        std::function<void(const QUrl&)> openUrl;
        std::function<void()> quit;
        // The page the menu's web-page entry opens through openUrl.
        ProductPage productPage;

        // Starts the desktop's system monitor (one of systemMonitorCandidates() found on the
        // search path), opens addresses in the default browser, quits the application.
        static SystemActions desktop(ProductPage productPage);
    };

    static inline const QString primaryAutosaveName = QStringLiteral("Mireval.Primary");
    static inline const QString moduleAutosavePrefix = QStringLiteral("Mireval.Mod.");

    // Makes the items of the current layout with their first images and starts following the
    // settings. `store` and `statusBar` must outlive the controller.
    StatusBarController(
        MetricsStore& store, StatusBar& statusBar, SystemActions actions, QObject* parent = nullptr);
    ~StatusBarController() override;

    StatusBarController(const StatusBarController&) = delete;
    StatusBarController& operator=(const StatusBarController&) = delete;

    // Removes every item and makes those the current layout needs, then refreshes them.
    void rebuildStatusItems();
    // Draws and installs the image, length and tool tip of every item.
    void refreshImages();

    // A plain click on an item; given that item.
    void setOnTogglePopover(std::function<void(StatusItem&)> callback)
    {
        m_onTogglePopover = std::move(callback);
    }
    // The status menu's HUD and preferences entries; until one is set its entry is disabled.
    void setOnToggleHUD(std::function<void()> callback) { m_onToggleHUD = std::move(callback); }
    void setOnOpenPreferences(std::function<void()> callback) { m_onOpenPreferences = std::move(callback); }

    StatusItem* primaryItem() const { return m_primaryItem; }
    const std::map<MenuBarModuleKind, StatusItem*>& modularItems() const { return m_modularItems; }

    // The status menu as it would open now.
    std::vector<StatusMenuEntry> buildMenu();

    // The one-line tool tip of every item.
    static QString tooltipSummary(const CPUMetrics& cpu, const MemoryMetrics& memory,
        const ThermalMetrics& thermal, TemperatureUnit unit);

    // The desktop system monitors tried, first found wins: those of the desktops
    // `currentDesktop` names (as XDG_CURRENT_DESKTOP, colon-separated) first.
    static QStringList systemMonitorCandidates(const QString& currentDesktop);
    // The first candidate found on the executable search path (or in `searchPaths` when given).
    static std::optional<QString> systemMonitorProgram(
        const QString& currentDesktop, const QStringList& searchPaths = {});

    // The menu's actions.
    void selectLayoutMode(const QString& rawValue);
    void toggleCompactFan();
    void toggleCompactNetwork();
    void selectVisualStyle(const QString& rawValue);
    void toggleHUD();
    void togglePause();
    void openSystemMonitor();
    void openPreferences();
    void openWebsite();
    void quit();

private:
    void handleClick(StatusItem& item, StatusItemClick click);
    void showContextMenu(StatusItem& item);
    void observeSettings();
    // Tells the status bar whenever what the status menu shows may have changed.
    void observeMenu();
    StatusItem* makeItem(const QString& autosaveName);
    QString buildTooltipSummary() const;

    MetricsStore& m_store;
    AppSettings& m_settings;
    StatusBar& m_statusBar;
    SystemActions m_actions;
    StatusItem* m_primaryItem = nullptr;
    std::map<MenuBarModuleKind, StatusItem*> m_modularItems;
    std::function<void(StatusItem&)> m_onTogglePopover;
    std::function<void()> m_onToggleHUD;
    std::function<void()> m_onOpenPreferences;
    // What an item's installed image shows, at which pixel ratios, and how wide it is: a sample
    // that changes none of it draws nothing.
    template<typename Content> struct Installed {
        Content content;
        qreal pixelRatio = 0;
        std::vector<qreal> alternatives;
        qreal widthPt = 0;
    };
    template<typename Content, typename Draw>
    static void showIn(StatusItem& item, std::optional<Installed<Content>>& installed, Content content,
        const QString& toolTip, Draw draw);
    void forgetInstalledImages();
    std::optional<Installed<CompactStackImage::Content>> m_installedCompactImage;
    std::optional<Installed<SingleIconImage::Content>> m_installedSingleIcon;
    std::map<const StatusItem*, std::optional<Installed<ModuleImage::Content>>> m_installedModules;
    // Whether the last thermal reading had no fans, as the status menu last knew.
    bool m_menuFansEmpty = true;
};
