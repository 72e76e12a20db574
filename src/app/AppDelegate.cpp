#include "app/AppDelegate.h"

#include "engine/MetricsStore.h"
#include "menubar/StatusBarController.h"
#include "menubar/StatusItemRenderer.h"
#include "platform/DesktopColorScheme.h"
#include "platform/SleepMonitor.h"
#include "views/hud/FloatingHUDController.h"
#include "views/preferences/PreferencesWindowController.h"
#include "views/statusarea/StripStatusBar.h"
#include "views/statusarea/TrayStatusBar.h"
#include "views/theme/AppearanceResolver.h"
#include "views/theme/KestroTheme.h"

#include <QApplication>
#include <QStyle>

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
    , m_collectorQueue(MetricsStore::collectorQueueLabel())
    , m_settings(m_platform.defaults())
    , m_startupPalette(QApplication::palette())
{
}

AppDelegate::~AppDelegate() = default;

MetricsStore& AppDelegate::store()
{
    if (!m_store) {
        LinuxPlatform& p = m_platform;
        MetricsStoreCollectors collectors = MetricsStoreCollectors::over(p);
        m_store = std::make_unique<MetricsStore>(m_settings, std::move(collectors),
            MetricsStore::Services {m_collectorQueue, m_timers, m_delayedCalls, p.hostInfo(), p.clock(),
                p.notifications(), p.installedCopy()});
    }
    return *m_store;
}

void AppDelegate::applicationDidFinishLaunching()
{
    applyActivationPolicy();
    applyAppearance();

    // The dashboard content is the store's first user; it comes with the dashboard panel, so
    // the store is made here, where that content will be built.
    store();
    makeWindowControllers();

    // The menu-bar fonts are registered before the first image is drawn.
    StatusItemRenderer::roundedFont(StatusItemRenderer::imageHeight / 2, QFont::Normal, true);
    m_statusBar = makeStatusBar();
    m_statusBarController = std::make_unique<StatusBarController>(store(), *m_statusBar);
    const QPointer<AppDelegate> self(this);
    m_statusBarController->setOnTogglePopover([self](StatusItem& item) {
        if (AppDelegate* delegate = self.data())
            delegate->togglePopover(item);
    });
    m_statusBarController->setOnToggleHUD([self] {
        if (AppDelegate* delegate = self.data())
            delegate->toggleHUD();
    });
    m_statusBarController->setOnOpenPreferences([self] {
        if (AppDelegate* delegate = self.data())
            delegate->openPreferences();
    });

    store().setOnMetricsUpdated([self] {
        if (AppDelegate* delegate = self.data(); delegate != nullptr && delegate->m_statusBarController)
            delegate->m_statusBarController->refreshImages();
    });
    observeAppSettings();
    observeSystemSleepWake();
    store().start();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_store)
        m_store->stop();
}

std::unique_ptr<StatusBar> AppDelegate::makeStatusBar()
{
    if (TrayStatusBar::isAvailable())
        return std::make_unique<TrayStatusBar>(m_platform.colorScheme());
    return std::make_unique<StripStatusBar>(m_platform.colorScheme());
}

void AppDelegate::applyActivationPolicy()
{
    // The program's ordinary windows stand in the task bar only with the Dock icon on.
    m_taskbarPresence.setShown(m_settings.showDockIcon());
}

void AppDelegate::applyAppearance()
{
    const bool dark = AppearanceResolver::isDark(m_settings.appearance(),
        m_platform.colorScheme().preference(), qgetenv("GTK_THEME"), m_startupPalette);
    // The theme's colours resolve for this appearance; the palette change below repaints every
    // open widget, which then asks the theme again.
    KestroTheme::setDarkAppearance(dark);
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(AppearanceResolver::fusionPalette(dark));
}

void AppDelegate::togglePopover(StatusItem&)
{
    // The dashboard panel comes with the dashboard. Until then a plain click opens nothing, and
    // the store is not told that a dashboard is showing, so sampling stays as light as it is.
}

void AppDelegate::observeAppSettings()
{
    // Each reaction runs after the settings have stored the new value.
    connect(
        &m_settings, &AppSettings::appearanceChanged, this, [this] { applyAppearance(); },
        Qt::QueuedConnection);
    connect(
        &m_settings, &AppSettings::showDockIconChanged, this, [this] { applyActivationPolicy(); },
        Qt::QueuedConnection);
    // The system appearance is followed live, as the desktop changes its colour scheme.
    connect(
        &m_platform.colorScheme(), &DesktopColorScheme::preferenceChanged, this,
        [this] {
            if (m_settings.appearance() == AppAppearance::system)
                applyAppearance();
        },
        Qt::QueuedConnection);
    observeHUDSettings();
}

void AppDelegate::observeSystemSleepWake()
{
    SleepMonitor& monitor = m_platform.sleepMonitor();
    connect(
        &monitor, &SleepMonitor::willSleep, this, [this] { store().pauseForSleep(); }, Qt::QueuedConnection);
    connect(
        &monitor, &SleepMonitor::didWake, this, [this] { store().resumeAfterWake(); }, Qt::QueuedConnection);
}

void AppDelegate::makeWindowControllers()
{
    // Neither makes a window yet.
    m_hudController = std::make_unique<FloatingHUDController>(store(), m_desktopWindows);
    m_preferencesController = std::make_unique<PreferencesWindowController>(
        store(), m_desktopWindows, m_platform.installedCopy());
}

void AppDelegate::toggleHUD()
{
    if (m_hudController)
        m_hudController->toggle();
}

void AppDelegate::openPreferences()
{
    // The dashboard panel is to close first, once it exists.
    if (m_preferencesController)
        m_preferencesController->show();
}

void AppDelegate::observeHUDSettings()
{
    const auto apply = [this] {
        if (m_hudController)
            m_hudController->applyWindowSettings();
    };
    connect(&m_settings, &AppSettings::hudOpacityChanged, this, apply, Qt::QueuedConnection);
    connect(&m_settings, &AppSettings::hudClickThroughChanged, this, apply, Qt::QueuedConnection);
}
