#pragma once

#include <QObject>
#include <QPalette>

#include <memory>

#include "models/AppSettings.h"
#include "models/ProductPage.h"
#include "platform/QtDelayedCalls.h"
#include "platform/QtSerialExecutor.h"
#include "platform/linux/LinuxDesktopPanels.h"
#include "platform/linux/LinuxDesktopWindows.h"
#include "platform/linux/LinuxEmbeddingTray.h"
#include "platform/linux/LinuxGlobalInputMonitor.h"
#include "platform/linux/LinuxPanelReservation.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxTaskbarPresence.h"
#include "platform/linux/LinuxXSettingsColorScheme.h"
#include "views/dashboard/PopoverPanelController.h"

class FloatingHUDController;
class MetricsStore;
class PreferencesWindowController;
class RoutingStatusBar;
class StatusBar;
class StatusBarController;
class StatusItem;
class QWidget;

// Builds every long-lived part of the program at launch, wires them together and owns them for
// the life of the process; follows the appearance and task-bar settings and system sleep.
// Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    // Reads the settings at once. Create after the application object and its names.
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch sequence; once, from the running event loop.
    void applicationDidFinishLaunching();
    // Stops sampling; the settings are saved on every change already.
    void applicationWillTerminate();
    // The program was started again while running; that copy has ended.
    void anotherInstanceStarted();

    // Shows the HUD, or hides it while it is shown.
    void toggleHUD();
    // Brings up the preferences window.
    void openPreferences();

private:
    // The store, made on first use.
    MetricsStore& store();
    void applyActivationPolicy();
    void applyAppearance();
    // Builds the dashboard panel around its content and follows its closing.
    void configurePopover();
    // The content the dashboard panel holds for the whole run.
    QWidget* makeDashboardRootView();
    // A plain click on a status item: closes the panel when it is shown, else shows it under
    // the item.
    void togglePopover(StatusItem& item);
    // Closes the panel and tells the store that the dashboard is gone.
    void closePopover();
    void observeAppSettings();
    void observeSystemSleepWake();
    void makeWindowControllers();
    void observeHUDSettings();
    std::unique_ptr<RoutingStatusBar> makeStatusBar();
    // The page the status menu and the preferences offer.
    static ProductPage productPage();

    LinuxPlatform m_platform;
    QtSerialExecutor m_collectorQueue;
    QtDelayedCalls m_delayedCalls;
    AppSettings m_settings;
    QPalette m_startupPalette;
    // The desktop theme's light or dark, for desktops whose portal states no colour scheme.
    LinuxXSettingsColorScheme m_desktopTheme;
    LinuxTaskbarPresence m_taskbarPresence;
    LinuxGlobalInputMonitor m_inputMonitor;
    PopoverPanelController m_popover {m_inputMonitor};
    LinuxDesktopWindows m_desktopWindows;
    LinuxDesktopPanels m_desktopPanels;
    LinuxEmbeddingTray m_embeddingTray;
    std::unique_ptr<MetricsStore> m_store;
    std::unique_ptr<FloatingHUDController> m_hudController;
    std::unique_ptr<PreferencesWindowController> m_preferencesController;
    // The strip's band along the top edge; declared before the bar that uses it.
    LinuxPanelReservation m_panelReservation;
    std::unique_ptr<RoutingStatusBar> m_statusBar;
    std::unique_ptr<StatusBarController> m_statusBarController;
};
