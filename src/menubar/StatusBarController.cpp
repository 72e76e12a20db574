/*
 * Keeps the status items in step with layout, readings and settings, and handles their clicks and
 * menu. rebuildStatusItems() replaces the items; refreshImages() turns the store's readings into
 * contents, and showIn() draws one where it differs from what is installed. The remembered
 * contents must be forgotten whenever items are replaced, or a new item could stay without an
 * image. Menu actions that change a setting just write it, and the settings' signals bring the
 * rebuild or redraw in a later turn of the event loop. The popover, the HUD and the preferences
 * are reached through callbacks that may be unset.
 */
#include "menubar/StatusBarController.h"

#include "engine/MetricsStore.h"
#include "menubar/MenuBarReadings.h"
#include "menubar/StatusBar.h"
#include "menubar/StatusItem.h"
#include "menubar/StatusItemRenderer.h"
#include "models/AppSettings.h"
#include "models/DashboardVisualStyle.h"
#include "models/MemoryPressureLevel.h"
#include "models/MenuBarLayoutMode.h"
#include "models/MetricFormatter.h"
#include "models/NumberText.h"
#include "models/ThermalHealthState.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

// Empty where the variable is not set; the candidates then come in plain table order.
QString currentDesktop()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP");
}

} // namespace

// Both monitor actions search anew on each call, so a monitor installed while the program runs is
// found the next time the menu is built.
StatusBarController::SystemActions StatusBarController::SystemActions::desktop(ProductPage productPage)
{
    return SystemActions {
        .openSystemMonitor =
            [] {
                // Started directly, never through a shell.
                if (const auto program = systemMonitorProgram(currentDesktop()))
                    QProcess::startDetached(*program, {});
            },
        .hasSystemMonitor = [] { return systemMonitorProgram(currentDesktop()).has_value(); },
        .openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); },
        .quit = [] { QCoreApplication::quit(); },
        .productPage = std::move(productPage),
    };
}

// Store, settings and status bar are held by reference and must stay alive as long as the
// controller is in use. The items are built before the signals are connected, from the settings as
// they stand.
StatusBarController::StatusBarController(
    MetricsStore& store, StatusBar& statusBar, SystemActions actions, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(store.settings())
    , m_statusBar(statusBar)
    , m_actions(std::move(actions))
{
    // Hosts that open an item's menu themselves are given it ahead of any click.
    m_statusBar.setMenuSource([self = QPointer<StatusBarController>(this)] {
        // The status bar keeps this source and may ask after the controller is gone. The guarded
        // pointer is null by then, and the answer is an empty menu.
        return self ? self->buildMenu() : std::vector<StatusMenuEntry> {};
    });
    rebuildStatusItems();
    observeSettings();
    observeMenu();
}

StatusBarController::~StatusBarController() = default;

StatusItem* StatusBarController::makeItem(const QString& autosaveName)
{
    StatusItem* item = m_statusBar.addItem(autosaveName);
    // The lambda can hold the plain item pointer because the item is the sender: the connection
    // ends when removeItem() destroys it.
    connect(
        item, &StatusItem::clicked, this, [this, item](StatusItemClick click) { handleClick(*item, click); });
    // A new appearance or pixel ratio is drawn at once, also while sampling is paused; queued, so
    // that a backend moving its items is done before they are drawn again.
    connect(
        item, &StatusItem::appearanceChanged, this,
        [this] {
            // Forgetting comes first so that showIn() draws even where content and pixel ratio
            // compare equal to the installed ones.
            forgetInstalledImages();
            refreshImages();
        },
        Qt::QueuedConnection);
    return item;
}

// Removes the items of whichever layout was shown before and makes those of the current one. Both
// kinds are cleared because the settings already hold the new mode and no longer tell which one
// the old items belong to.
void StatusBarController::rebuildStatusItems()
{
    // The records describe items about to be destroyed. If one were kept, a new item with equal
    // content would be taken for already drawn and would get no image.
    forgetInstalledImages();
    if (m_primaryItem != nullptr) {
        m_statusBar.removeItem(m_primaryItem);
        m_primaryItem = nullptr;
    }
    for (const auto& [kind, item] : m_modularItems)
        m_statusBar.removeItem(item);
    m_modularItems.clear();

    if (m_settings.layoutMode() == MenuBarLayoutMode::modular) {
        const auto& kinds = m_settings.enabledModularItems();
        // Each new item goes to the left of the others, so walking the list backwards leaves
        // them in list order. A kind listed twice (only a hand-edited record can do that) gets
        // one item, at the place of its first occurrence.
        for (auto it = kinds.rbegin(); it != kinds.rend(); ++it) {
            // Searching on from the next reversed position looks at the entries earlier in the
            // list. With cpu, memory, cpu the last cpu is skipped, memory is made, and then the
            // first cpu goes to its left.
            if (std::find(std::next(it), kinds.rend(), *it) != kinds.rend())
                continue;
            // The name is built from the kind's raw value, so a kind gets the same name again at
            // each rebuild.
            m_modularItems[*it] = makeItem(moduleAutosavePrefix + rawValue(*it));
        }
    } else {
        // The compact and single-icon layouts share this one item and its name.
        m_primaryItem = makeItem(primaryAutosaveName);
    }
    // New items come without an image, so they are drawn now instead of waiting for the next
    // refresh.
    refreshImages();
}

namespace {

// The comparison is with the item's present length, not with the previous image, so slow growth
// still adds up: at a length of 40, a width of 40.3 changes nothing and 40.6 sets it.
void fitLength(StatusItem& item, qreal widthPt)
{
    // Sub-point changes of the image width leave the length alone, so a redraw on every sample
    // does not keep resizing the item.
    if (std::abs(item.length() - widthPt) > 0.5)
        item.setLength(widthPt);
}

void install(StatusItem& item, const StatusItemImage& image, const QString& toolTip)
{
    fitLength(item, image.widthPt);
    item.setImage(image);
    item.setToolTip(toolTip);
}

} // namespace

// Installs the image for `content`, drawing it only if content, pixel ratio or further ratios
// differ from the record in `installed`. The record must belong to this very item; an empty one
// forces a drawing.
template<typename Content, typename Draw>
void StatusBarController::showIn(StatusItem& item, std::optional<Installed<Content>>& installed,
    Content content, const QString& toolTip, Draw draw)
{
    const qreal ratio = item.devicePixelRatio();
    std::vector<qreal> alternatives = item.alternativePixelRatios();
    // Most samples change none of an image's texts, colours and levels: it is not drawn again.
    if (installed && installed->content == content && installed->pixelRatio == ratio
        && installed->alternatives == alternatives) {
        // The tooltip is set even when the image stands, since it carries readings that the image
        // may not show.
        fitLength(item, installed->widthPt);
        item.setToolTip(toolTip);
        return;
    }
    // Drawn at the item's pixel ratio, and at each further one it asks for.
    StatusItemImage image = draw(content, ratio);
    // Just the picture is taken from these drawings; the width comes from the one at the item's
    // own ratio.
    for (const qreal at : alternatives)
        image.alternatives.push_back(draw(content, at).image);
    install(item, image, toolTip);
    // Content and ratios are moved into the record, so this has to stay after the last drawing
    // that uses them.
    installed = Installed<Content> {std::move(content), ratio, std::move(alternatives), image.widthPt};
}

// Makes the next showIn() of any item draw again. The images already on the items stay until then.
void StatusBarController::forgetInstalledImages()
{
    m_installedCompactImage.reset();
    m_installedSingleIcon.reset();
    m_installedModules.clear();
}

void StatusBarController::refreshImages()
{
    const QString toolTip = buildTooltipSummary();
    // One set of readings serves the whole pass, so separate module items show the same moment.
    const MenuBarReadings readings = MenuBarReadings::from(m_store);
    switch (m_settings.layoutMode()) {
    case MenuBarLayoutMode::compactStack:
        // The mode may already be new while the items are still old, because the rebuild is
        // queued. Coming from the modular layout there is no primary item until it has run, so
        // such a refresh draws nothing.
        if (m_primaryItem != nullptr)
            showIn(*m_primaryItem, m_installedCompactImage,
                CompactStackImage::content(readings, m_settings, m_primaryItem->isDarkMenuBar()), toolTip,
                &CompactStackImage::draw);
        break;
    case MenuBarLayoutMode::singleIcon:
        if (m_primaryItem != nullptr)
            showIn(*m_primaryItem, m_installedSingleIcon,
                SingleIconImage::content(readings, m_settings, m_primaryItem->isDarkMenuBar()), toolTip,
                &SingleIconImage::draw);
        break;
    case MenuBarLayoutMode::modular:
        // The record is looked up by item, and the first lookup creates an empty one, which makes
        // showIn() draw.
        for (const auto& [kind, item] : m_modularItems)
            showIn(*item, m_installedModules[item],
                ModuleImage::content(kind, readings, m_settings, item->isDarkMenuBar()), toolTip,
                &ModuleImage::draw);
        break;
    }
}

QString StatusBarController::buildTooltipSummary() const
{
    return tooltipSummary(m_store.cpu(), m_store.memory(), m_store.thermal(), m_settings.temperatureUnit());
}

// Joins the parts with a middle dot in fixed order: CPU, memory with its pressure level,
// temperature, fan. Usage of 12 and 63 percent gives "CPU 12%" and "内存 63%" followed by the level
// in brackets.
QString StatusBarController::tooltipSummary(
    const CPUMetrics& cpu, const MemoryMetrics& memory, const ThermalMetrics& thermal, TemperatureUnit unit)
{
    QString text = QStringLiteral("Mireval · ");
    text += QStringLiteral("CPU ") + NumberText::fixed(cpu.totalUsage, 0) + u'%';
    text += QStringLiteral(" · ");
    text += QStringLiteral("内存 ") + NumberText::fixed(memory.usedPercent(), 0) + QStringLiteral("% (")
        + label(memory.pressureLevel) + u')';
    text += QStringLiteral(" · ");
    // Where no temperature is known, the thermal state's label takes its place, so this part is
    // never missing.
    if (thermal.primaryCelsius)
        text += QStringLiteral("温度 ") + MetricFormatter::temperature(*thermal.primaryCelsius, unit);
    else
        text += QStringLiteral("热状态 ") + label(thermal.thermalState);
    // The fan part is left out without a fan. A speed that is not above zero, including one that
    // is not a number, is shown as 0.
    if (const auto fan = thermal.primaryFan())
        text += QStringLiteral(" · 风扇 ") + NumberText::fixed(fan->currentRPM > 0 ? fan->currentRPM : 0.0, 0)
            + QStringLiteral(" RPM");
    return text;
}

void StatusBarController::handleClick(StatusItem& item, StatusItemClick click)
{
    // A left click with Control counts as a right click. Other clicks toggle the popover, with the
    // clicked item passed along, and do nothing while no callback is set.
    if (click == StatusItemClick::right || click == StatusItemClick::controlLeft) {
        showContextMenu(item);
        return;
    }
    if (m_onTogglePopover)
        m_onTogglePopover(item);
}

// The menu is built anew for each opening, so its check marks and titles match the current state.
void StatusBarController::showContextMenu(StatusItem& item)
{
    m_statusBar.popUpMenu(buildMenu(), item);
}

// Serves both the menu opened by a click and the source given to hosts that open it themselves.
// Whatever it reads that can change while the program runs needs a matching signal in
// observeMenu(), or such a host could go on showing an old menu.
std::vector<StatusMenuEntry> StatusBarController::buildMenu()
{
    const QPointer<StatusBarController> self(this);
    // Entries may outlive the controller inside an open menu; they then do nothing.
    const auto call = [self](void (StatusBarController::*method)()) {
        return [self, method] {
            if (self)
                (self->*method)();
        };
    };
    // The value is copied into the action, because the entry is chosen long after this call has
    // returned.
    const auto select = [self](void (StatusBarController::*method)(const QString&), const QString& value) {
        return [self, method, value] {
            if (self)
                (self->*method)(value);
        };
    };

    // An entry with a check mark, and one that stands for a stored value.
    const auto checkedItem = [](QString title, bool on, std::function<void()> action) {
        StatusMenuEntry entry = StatusMenuEntry::item(std::move(title), std::move(action));
        entry.checked = on;
        return entry;
    };
    // One entry of a group in which a single value holds: it carries its raw value, which the
    // method gets back when the entry is chosen, and is marked exclusive.
    const auto choice = [&](QString title, bool on, const QString& value,
                            void (StatusBarController::*method)(const QString&)) {
        StatusMenuEntry entry = checkedItem(std::move(title), on, select(method, value));
        entry.representedValue = value;
        entry.exclusive = true;
        return entry;
    };

    std::vector<StatusMenuEntry> menu;

    std::vector<StatusMenuEntry> layouts;
    for (const MenuBarLayoutMode mode : allCases<MenuBarLayoutMode>()) {
        layouts.push_back(choice(title(mode), mode == m_settings.layoutMode(), rawValue(mode),
            &StatusBarController::selectLayoutMode));
    }
    menu.push_back(StatusMenuEntry::submenuOf(QStringLiteral("菜单栏布局模式"), std::move(layouts)));

    // These switches concern the compact layout alone. The fan's switch also needs a fan to show;
    // the network's does not.
    if (m_settings.layoutMode() == MenuBarLayoutMode::compactStack) {
        if (!m_store.thermal().fans.empty()) {
            menu.push_back(checkedItem(QStringLiteral("菜单栏显示风扇转速"), m_settings.compactShowFan(),
                call(&StatusBarController::toggleCompactFan)));
        }
        menu.push_back(checkedItem(QStringLiteral("菜单栏显示实时网速"), m_settings.compactShowNetwork(),
            call(&StatusBarController::toggleCompactNetwork)));
    }

    std::vector<StatusMenuEntry> styles;
    for (const DashboardVisualStyle style : allCases<DashboardVisualStyle>()) {
        styles.push_back(choice(title(style), style == m_settings.visualStyle(), rawValue(style),
            &StatusBarController::selectVisualStyle));
    }
    menu.push_back(StatusMenuEntry::submenuOf(QStringLiteral("面板卡片风格"), std::move(styles)));

    StatusMenuEntry hud = StatusMenuEntry::item(
        m_store.isHUDVisible() ? QStringLiteral("隐藏悬浮窗 (HUD)") : QStringLiteral("打开置顶悬浮窗 (HUD)"),
        call(&StatusBarController::toggleHUD));
    // Without a callback the entry could do nothing, so it is disabled. The preferences entry
    // below follows the same rule.
    hud.enabled = static_cast<bool>(m_onToggleHUD);
    menu.push_back(std::move(hud));
    menu.push_back(StatusMenuEntry::item(
        m_store.isPaused() ? QStringLiteral("恢复实时监控") : QStringLiteral("暂停监控"),
        call(&StatusBarController::togglePause)));
    menu.push_back(StatusMenuEntry::separator());
    // Greyed out where no known system monitor is installed, rather than doing nothing.
    StatusMenuEntry monitor = StatusMenuEntry::item(
        QStringLiteral("打开系统活动监视器"), call(&StatusBarController::openSystemMonitor));
    // Where no check is supplied, having an action to run is enough to enable the entry.
    monitor.enabled = m_actions.hasSystemMonitor ? m_actions.hasSystemMonitor()
                                                 : static_cast<bool>(m_actions.openSystemMonitor);
    menu.push_back(std::move(monitor));
    StatusMenuEntry preferences
        = StatusMenuEntry::item(QStringLiteral("偏好设置…"), call(&StatusBarController::openPreferences));
    preferences.enabled = static_cast<bool>(m_onOpenPreferences);
    preferences.key = QStringLiteral(",");
    menu.push_back(std::move(preferences));
    menu.push_back(StatusMenuEntry::separator());
    StatusMenuEntry website
        = StatusMenuEntry::item(QStringLiteral("访问官网 (") + m_actions.productPage.text + u')',
            call(&StatusBarController::openWebsite));
    // Greyed out where the program came without its README and the build names no host.
    website.enabled = m_actions.productPage.url.isValid();
    menu.push_back(std::move(website));
    StatusMenuEntry quitEntry
        = StatusMenuEntry::item(QStringLiteral("退出 Mireval"), call(&StatusBarController::quit));
    quitEntry.key = QStringLiteral("q");
    menu.push_back(std::move(quitEntry));
    return menu;
}

// The text is parsed back into a mode, and an unknown one is ignored. The items are not touched
// here: the queued rebuild replaces them later, not in the middle of the menu action that came
// from one of them.
void StatusBarController::selectLayoutMode(const QString& rawValue)
{
    if (const auto mode = menuBarLayoutModeFromRaw(rawValue))
        m_settings.setLayoutMode(*mode);
}

// Writing the setting is enough: its signal redraws the image and reports the menu as changed.
void StatusBarController::toggleCompactFan()
{
    m_settings.setCompactShowFan(!m_settings.compactShowFan());
}

void StatusBarController::toggleCompactNetwork()
{
    m_settings.setCompactShowNetwork(!m_settings.compactShowNetwork());
}

void StatusBarController::selectVisualStyle(const QString& rawValue)
{
    if (const auto style = dashboardVisualStyleFromRaw(rawValue))
        m_settings.setVisualStyle(*style);
}

// The callback is tested again here, although the entry was already disabled without one when the
// menu was built.
void StatusBarController::toggleHUD()
{
    if (m_onToggleHUD)
        m_onToggleHUD();
}

// Reads the store's state when the entry is chosen, not when the menu was built. If pausing
// changed in between, the entry does the opposite of its title.
void StatusBarController::togglePause()
{
    m_store.setPaused(!m_store.isPaused());
}

void StatusBarController::openSystemMonitor()
{
    if (m_actions.openSystemMonitor)
        m_actions.openSystemMonitor();
}

void StatusBarController::openPreferences()
{
    if (m_onOpenPreferences)
        m_onOpenPreferences();
}

// The address is tested again before use, so an invalid one never reaches the action.
void StatusBarController::openWebsite()
{
    const QUrl& url = m_actions.productPage.url;
    if (url.isValid() && m_actions.openUrl)
        m_actions.openUrl(url);
}

void StatusBarController::quit()
{
    if (m_actions.quit)
        m_actions.quit();
}

// Lists each program once, those of the named desktops first and the rest after them. For
// "ubuntu:GNOME" the first name matches nothing, GNOME puts gnome-system-monitor in front, and the
// others follow in table order.
QStringList StatusBarController::systemMonitorCandidates(const QString& currentDesktop)
{
    // Each desktop's own monitor, by the names XDG_CURRENT_DESKTOP gives the desktops.
    static const std::pair<QLatin1StringView, QLatin1StringView> owners[] = {
        {QLatin1StringView("GNOME"), QLatin1StringView("gnome-system-monitor")},
        {QLatin1StringView("KDE"), QLatin1StringView("plasma-systemmonitor")},
        {QLatin1StringView("KDE"), QLatin1StringView("ksysguard")},
        {QLatin1StringView("XFCE"), QLatin1StringView("xfce4-taskmanager")},
        {QLatin1StringView("MATE"), QLatin1StringView("mate-system-monitor")},
        {QLatin1StringView("LXQt"), QLatin1StringView("qps")},
        {QLatin1StringView("LXDE"), QLatin1StringView("lxtask")},
    };
    QStringList candidates;
    // The desktops named first come first ("ubuntu:GNOME" names two).
    for (const QString& desktop : currentDesktop.split(u':', Qt::SkipEmptyParts)) {
        for (const auto& [owner, program] : owners) {
            // Names match regardless of case. KDE has two rows, so the order of the table decides
            // that plasma-systemmonitor is tried before ksysguard.
            if (desktop.compare(owner, Qt::CaseInsensitive) == 0 && !candidates.contains(program))
                candidates.append(program);
        }
    }
    // Other desktops' monitors still serve as a fallback, also when the desktop is unknown or the
    // variable is empty.
    for (const auto& [owner, program] : owners) {
        if (!candidates.contains(program))
            candidates.append(program);
    }
    return candidates;
}

// Returns the full path of the first candidate found, or nothing if none is installed.
std::optional<QString> StatusBarController::systemMonitorProgram(
    const QString& currentDesktop, const QStringList& searchPaths)
{
    for (const QString& name : systemMonitorCandidates(currentDesktop)) {
        // With an empty list of search paths, Qt looks in the directories of PATH.
        const QString path = QStandardPaths::findExecutable(name, searchPaths);
        if (!path.isEmpty())
            return path;
    }
    return std::nullopt;
}

// Matters to hosts that hold a copy of the menu. The queued connections let a setter finish before
// the host asks for the menu again.
void StatusBarController::observeMenu()
{
    // What the status menu shows: its check marks, its pause and HUD titles, the compact layout's
    // entries and the fan entry, which comes and goes with the fans.
    const auto changed = [this] { m_statusBar.menuChanged(); };
    connect(&m_settings, &AppSettings::layoutModeChanged, this, changed, Qt::QueuedConnection);
    connect(&m_settings, &AppSettings::compactShowFanChanged, this, changed, Qt::QueuedConnection);
    connect(&m_settings, &AppSettings::compactShowNetworkChanged, this, changed, Qt::QueuedConnection);
    connect(&m_settings, &AppSettings::visualStyleChanged, this, changed, Qt::QueuedConnection);
    connect(&m_store, &MetricsStore::isPausedChanged, this, changed, Qt::QueuedConnection);
    connect(&m_store, &MetricsStore::isHUDVisibleChanged, this, changed, Qt::QueuedConnection);
    // Taken before connecting, so the first thermal change is compared with the state the menu
    // could already have shown.
    m_menuFansEmpty = m_store.thermal().fans.empty();
    connect(&m_store, &MetricsStore::thermalChanged, this, [this](const ThermalMetrics& thermal) {
        // Thermal readings may change often, but the menu depends only on whether there are fans
        // at all. Going from two fans to three reports nothing; going from two to none does.
        if (thermal.fans.empty() != m_menuFansEmpty) {
            m_menuFansEmpty = thermal.fans.empty();
            m_statusBar.menuChanged();
        }
    });
}

void StatusBarController::observeSettings()
{
    // Each reaction runs after the settings have stored the new value, in a later turn of the
    // event loop, so a change made in the middle of a redraw never reaches into it.
    const auto later = [this](auto signal, void (StatusBarController::*reaction)()) {
        // With the controller as context, its destruction drops the connection and any call still
        // queued, so the captured pointer is not used afterwards.
        connect(
            &m_settings, signal, this, [this, reaction] { (this->*reaction)(); }, Qt::QueuedConnection);
    };
    later(&AppSettings::layoutModeChanged, &StatusBarController::rebuildStatusItems);
    // A new order needs new items too, because an item can only be added to the left of those
    // already there.
    later(&AppSettings::enabledModularItemsChanged, &StatusBarController::rebuildStatusItems);
    later(&AppSettings::compactShowTempChanged, &StatusBarController::rebuildStatusItems);
    later(&AppSettings::compactShowNetworkChanged, &StatusBarController::rebuildStatusItems);

    // From here on the items stay and just their images are reconsidered; showIn() skips those
    // whose content the setting did not change.
    later(&AppSettings::modularStyleChanged, &StatusBarController::refreshImages);
    later(&AppSettings::colorStrategyChanged, &StatusBarController::refreshImages);
    later(&AppSettings::temperatureUnitChanged, &StatusBarController::refreshImages);
    later(&AppSettings::networkSpeedInBitsChanged, &StatusBarController::refreshImages);
    later(&AppSettings::menuBarBackgroundOpacityChanged, &StatusBarController::refreshImages);
    later(&AppSettings::compactShowFanChanged, &StatusBarController::refreshImages);
    later(&AppSettings::singleIconItemsChanged, &StatusBarController::refreshImages);
    later(&AppSettings::singleIconBadgeModeChanged, &StatusBarController::refreshImages);
}
