#include "app/AppDelegate.h"

#include "engine/MetricsStore.h"
#include "menubar/StatusBarController.h"
#include "menubar/StatusItem.h"
#include "menubar/StatusItemRenderer.h"
#include "platform/DesktopColorScheme.h"
#include "platform/SleepMonitor.h"
#include "views/dashboard/DashboardView.h"
#include "views/hud/FloatingHUDController.h"
#include "views/preferences/PreferencesWindowController.h"
#include "views/statusarea/RoutingStatusBar.h"
#include "views/statusarea/StatusItemArea.h"
#include "views/theme/AppearanceResolver.h"
#include "views/theme/KestroTheme.h"

#include "models/NumberText.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLoggingCategory>
#include <QStyle>

// Says each new sampling interval when switched on (QT_LOGGING_RULES="mireval.sampling.debug=true").
Q_LOGGING_CATEGORY(samplingLog, "mireval.sampling", QtInfoMsg)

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
            MetricsStore::Services {m_collectorQueue, m_delayedCalls, p.hostInfo(), p.clock(),
                p.notifications(), p.installedCopy()});
    }
    return *m_store;
}

void AppDelegate::applicationDidFinishLaunching()
{
    applyActivationPolicy();
    applyAppearance();

    configurePopover();
    makeWindowControllers();

    // The menu-bar fonts are registered before the first image is drawn.
    StatusItemRenderer::roundedFont(StatusItemRenderer::imageHeight / 2, QFont::Normal, true);
    m_statusBar = makeStatusBar();
    m_statusBarController = std::make_unique<StatusBarController>(
        store(), *m_statusBar, StatusBarController::SystemActions::desktop(productPage()));
    const QPointer<AppDelegate> self(this);
    // A dashboard for a tray icon hangs right under the desktop's bar, over the strip if need be.
    m_popover.setOwnBand([self] {
        AppDelegate* delegate = self.data();
        return delegate != nullptr && delegate->m_statusBar ? delegate->m_statusBar->strip().reservedBand()
                                                            : QRect();
    });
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
    connect(&store(), &MetricsStore::effectiveIntervalSecondsChanged, this, [](double seconds) {
        qCDebug(samplingLog).noquote() << "sampling every" << NumberText::fixed(seconds, 1) << "s";
    });
    store().start();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_store)
        m_store->stop();
}

void AppDelegate::anotherInstanceStarted()
{
    // Whoever started the program again is looking for it: the dashboard opens under the first
    // status item, as a click on it would open it.
    if (!m_statusBarController || m_popover.isShown())
        return;
    StatusItem* item = m_statusBarController->primaryItem();
    if (item == nullptr && !m_settings.enabledModularItems().empty()) {
        const auto& modular = m_statusBarController->modularItems();
        if (const auto found = modular.find(m_settings.enabledModularItems().front()); found != modular.end())
            item = found->second;
    }
    if (item != nullptr)
        togglePopover(*item);
}

std::unique_ptr<RoutingStatusBar> AppDelegate::makeStatusBar()
{
    // Each item goes to the tray or the program's own strip, wherever it can be read, and moves
    // as the layout or the tray host changes.
    return RoutingStatusBar::desktop(m_platform.colorScheme(), &m_panelReservation,
        m_platform.statusNotifierTray(), m_embeddingTray, m_desktopPanels, m_desktopWindows);
}

void AppDelegate::applyActivationPolicy()
{
    // The program's ordinary windows stand in the task bar only with the Dock icon on.
    m_taskbarPresence.setShown(m_settings.showDockIcon());
}

void AppDelegate::applyAppearance()
{
    const bool dark
        = AppearanceResolver::isDark(m_settings.appearance(), m_platform.colorScheme().preference(),
            m_desktopTheme.preference(), qgetenv("GTK_THEME"), m_startupPalette);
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
            // The panel closes first; the status menu's entry leaves it as it is.
            if (AppDelegate* delegate = self.data()) {
                delegate->closePopover();
                delegate->toggleHUD();
            }
        },
        [self] {
            if (AppDelegate* delegate = self.data())
                delegate->openPreferences();
        },
        [] { QCoreApplication::quit(); });
}

void AppDelegate::togglePopover(StatusItem& item)
{
    // A tray host that keeps its icons' places to itself, or an item made anew since: the
    // pointer where it clicked, which was on the icon.
    const QRect pointer(QCursor::pos() - QPoint(1, 1), QSize(2, 2));
    const bool shown = m_popover.toggle(
        [clicked = QPointer<StatusItem>(&item), pointer] {
            const QRect rect = clicked ? clicked->screenRect() : QRect();
            return rect.isEmpty() ? pointer : rect;
        },
        // Showing the dashboard reschedules the store's timer and takes one full sample.
        [this] { store().setDashboardVisible(true); });
    if (!shown && store().isDashboardVisible())
        store().setDashboardVisible(false);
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
    // The system appearance is followed live, as the desktop changes its colour scheme or theme.
    for (DesktopColorScheme* desktop :
        {&m_platform.colorScheme(), static_cast<DesktopColorScheme*>(&m_desktopTheme)})
        connect(
            desktop, &DesktopColorScheme::preferenceChanged, this,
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

ProductPage AppDelegate::productPage()
{
    // The README is installed in <prefix>/share/doc/mireval/ for <prefix>/bin/mireval; the build
    // puts a copy at the same place beside its own executable.
    return ProductPage::of(QStringLiteral(MIREVAL_WEB_HOST),
        QDir::cleanPath(
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/mireval/README.md")));
}

void AppDelegate::makeWindowControllers()
{
    // Neither makes a window yet.
    m_hudController = std::make_unique<FloatingHUDController>(store(), m_desktopWindows);
    m_preferencesController = std::make_unique<PreferencesWindowController>(
        store(), m_desktopWindows, m_platform.installedCopy(), productPage());
}

void AppDelegate::toggleHUD()
{
    if (m_hudController)
        m_hudController->toggle();
}

void AppDelegate::openPreferences()
{
    // From the dashboard and the status menu alike, the panel closes first.
    closePopover();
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
