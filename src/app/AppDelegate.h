#pragma once

#include <QObject>
#include <QPalette>

#include <memory>

#include "models/AppSettings.h"
#include "platform/QtDelayedCalls.h"
#include "platform/QtSerialExecutor.h"
#include "platform/QtTimerFactory.h"
#include "platform/linux/LinuxDesktopWindows.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxTaskbarPresence.h"

class FloatingHUDController;
class MetricsStore;
class PreferencesWindowController;
class StatusBar;
class StatusBarController;
class StatusItem;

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

    // Shows the HUD, or hides it while it is shown.
    void toggleHUD();
    // Brings up the preferences window.
    void openPreferences();

private:
    // The store, made on first use.
    MetricsStore& store();
    void applyActivationPolicy();
    void applyAppearance();
    void togglePopover(StatusItem& item);
    void observeAppSettings();
    void observeSystemSleepWake();
    void makeWindowControllers();
    void observeHUDSettings();
    std::unique_ptr<StatusBar> makeStatusBar();

    LinuxPlatform m_platform;
    QtSerialExecutor m_collectorQueue;
    QtTimerFactory m_timers;
    QtDelayedCalls m_delayedCalls;
    AppSettings m_settings;
    QPalette m_startupPalette;
    LinuxTaskbarPresence m_taskbarPresence;
    LinuxDesktopWindows m_desktopWindows;
    std::unique_ptr<MetricsStore> m_store;
    std::unique_ptr<FloatingHUDController> m_hudController;
    std::unique_ptr<PreferencesWindowController> m_preferencesController;
    std::unique_ptr<StatusBar> m_statusBar;
    std::unique_ptr<StatusBarController> m_statusBarController;
};
