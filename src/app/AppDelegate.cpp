#include "app/AppDelegate.h"

#include "engine/MetricsStore.h"
#include "menubar/StatusBarController.h"
#include "menubar/StatusItem.h"
#include "menubar/StatusItemRenderer.h"
#include "platform/DesktopColorScheme.h"
#include "platform/SleepMonitor.h"
#include "views/dashboard/DashboardView.h"
#include "views/statusarea/RoutingStatusBar.h"
#include "views/theme/AppearanceResolver.h"
#include "views/theme/KestroTheme.h"

#include <QApplication>
#include <QCursor>
#include <QStyle>

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
    , m_platform(LinuxRoots::fromEnvironment())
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

    configurePopover();
    // The HUD and the preferences window come later as well; until they do, the status menu
    // shows their entries disabled, since nothing sets those callbacks.

    // The menu-bar fonts are registered before the first image is drawn.
    StatusItemRenderer::roundedFont(StatusItemRenderer::imageHeight / 2, QFont::Normal, true);
    m_statusBar = makeStatusBar();
    m_statusBarController = std::make_unique<StatusBarController>(store(), *m_statusBar);
    const QPointer<AppDelegate> self(this);
    m_statusBarController->setOnTogglePopover([self](StatusItem& item) {
        if (AppDelegate* delegate = self.data())
            delegate->togglePopover(item);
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

void AppDelegate::anotherInstanceStarted()
{
    // Nothing to show yet: this is where the dashboard panel will open once it exists.
}

std::unique_ptr<StatusBar> AppDelegate::makeStatusBar()
{
    // Each item goes to the tray or the program's own strip, wherever it can be read, and moves
    // as the layout or the tray host changes.
    return RoutingStatusBar::desktop(m_platform.colorScheme(), &m_panelReservation);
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

void AppDelegate::configurePopover()
{
    m_popover.configure(makeDashboardRootView());
    const QPointer<AppDelegate> self(this);
    m_popover.setOnDidClose([self] {
        AppDelegate* delegate = self.data();
        // The store reschedules its timer itself when the flag changes.
        if (delegate != nullptr && delegate->store().isDashboardVisible())
            delegate->store().setDashboardVisible(false);
    });
}

QWidget* AppDelegate::makeDashboardRootView()
{
    // Built once and kept for the whole run, so its view state survives every close of the panel.
    // Each callback holds the delegate weakly.
    const QPointer<AppDelegate> self(this);
    return new DashboardView(
        store(), m_settings,
        [self] {
            // The HUD comes with its own window; until then the panel only closes.
            if (AppDelegate* delegate = self.data())
                delegate->closePopover();
        },
        [self] {
            // The preferences window comes with its own window; until then the panel only closes.
            if (AppDelegate* delegate = self.data())
                delegate->closePopover();
        },
        [] { QCoreApplication::quit(); });
}

void AppDelegate::togglePopover(StatusItem& item)
{
    if (m_popover.isShown()) {
        closePopover();
        return;
    }
    // Showing the dashboard reschedules the store's timer and takes one full sample.
    store().setDashboardVisible(true);
    QRect anchor = item.screenRect();
    // A tray host that keeps its icons' places to itself: the pointer, which is on the icon.
    if (anchor.isEmpty())
        anchor = QRect(QCursor::pos() - QPoint(1, 1), QSize(2, 2));
    m_popover.show(anchor);
}

void AppDelegate::closePopover()
{
    m_popover.close();
    if (store().isDashboardVisible())
        store().setDashboardVisible(false);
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
    // The HUD's opacity and click-through have nothing to act on until the HUD exists.
}

void AppDelegate::observeSystemSleepWake()
{
    SleepMonitor& monitor = m_platform.sleepMonitor();
    connect(
        &monitor, &SleepMonitor::willSleep, this, [this] { store().pauseForSleep(); }, Qt::QueuedConnection);
    connect(
        &monitor, &SleepMonitor::didWake, this, [this] { store().resumeAfterWake(); }, Qt::QueuedConnection);
}
