#include "views/statusarea/TrayStatusBar.h"

#include "models/NumberText.h"
#include "platform/EmbeddingTray.h"
#include "platform/StatusNotifierTray.h"
#include "views/statusarea/NotifierStatusItem.h"
#include "views/statusarea/StatusMenuPopup.h"
#include "views/statusarea/TrayStatusItem.h"

#include <QCursor>

#include <algorithm>
#include <functional>

namespace {

// The gap between an item and the menu that opens from it, in points.
constexpr int menuGap = 4;
// A new host is given this long to set itself up before icons are docked into it.
constexpr int hostSettleDelay = 400; // ms
// Hosts place new icons a moment after they are asked to.
constexpr int placeDelay = 1200; // ms
// Long enough for a host to read one icon before the next joins.
constexpr int joinInterval = 300; // ms
// A host that still mixes the icons after this many dockings has an order of its own.
constexpr int orderAttempts = 3;

} // namespace

TrayStatusBar::TrayStatusBar(const DesktopColorScheme& colorScheme, StatusNotifierTray& notifierTray,
    EmbeddingTray& embeddingTray, const DesktopPanels& panels)
    : m_colorScheme(colorScheme)
    , m_notifierTray(notifierTray)
    , m_embeddingTray(embeddingTray)
    , m_panels(panels)
{
    m_dockTimer.setSingleShot(true);
    m_dockTimer.setInterval(0);
    connect(&m_dockTimer, &QTimer::timeout, this, &TrayStatusBar::dockAll);
    m_hostTimer.setSingleShot(true);
    m_hostTimer.setInterval(hostSettleDelay);
    connect(&m_hostTimer, &QTimer::timeout, this, &TrayStatusBar::hostChanged);
    m_joinTimer.setSingleShot(true);
    m_joinTimer.setInterval(joinInterval);
    connect(&m_joinTimer, &QTimer::timeout, this, &TrayStatusBar::joinNext);
    m_orderTimer.setSingleShot(true);
    m_orderTimer.setInterval(placeDelay);
    connect(&m_orderTimer, &QTimer::timeout, this, &TrayStatusBar::checkOrder);
    m_decisionTimer.setSingleShot(true);
    m_decisionTimer.setInterval(decisionLimitMs);
    connect(&m_decisionTimer, &QTimer::timeout, this, [this] {
        m_decisionDue = true;
        watcherChanged();
    });
    connect(&m_notifierTray, &StatusNotifierTray::changed, this, &TrayStatusBar::watcherChanged);
    connect(&m_embeddingTray, &EmbeddingTray::changed, this, &TrayStatusBar::embeddingTrayChanged);
    m_kind = kindNow();
    if (m_kind == Kind::undecided)
        m_decisionTimer.start();
}

TrayStatusBar::~TrayStatusBar() = default;

TrayStatusBar::Kind TrayStatusBar::kindNow() const
{
    switch (m_notifierTray.watcher()) {
    case StatusNotifierTray::Watcher::answers:
        // A watcher without a host (KDE's while its panel is down) shows nothing given to it.
        return m_notifierTray.hasHost() ? Kind::notifier : Kind::embedded;
    case StatusNotifierTray::Watcher::absent:
        return Kind::embedded;
    case StatusNotifierTray::Watcher::silent:
        // Once Qt has looked, embedded icons never wait on the watcher again.
        return m_qtLooked ? Kind::embedded : Kind::none;
    case StatusNotifierTray::Watcher::unknown:
        break;
    }
    // A watcher being asked: the tray stays as it is until it answers.
    if (m_kind == Kind::undecided && m_decisionDue)
        return Kind::none;
    return m_kind;
}

void TrayStatusBar::watcherChanged()
{
    if (m_kind == Kind::undecided) {
        // The first answer is awaited by the items: no settling time.
        m_kind = kindNow();
        if (m_kind != Kind::undecided) {
            m_decisionTimer.stop();
            hostChanged();
        }
        return;
    }
    m_hostTimer.start();
}

void TrayStatusBar::embeddingTrayChanged()
{
    if (m_kind == Kind::embedded)
        m_hostTimer.start();
}

bool TrayStatusBar::isAvailable() const
{
    switch (m_kind) {
    case Kind::notifier:
        return m_notifierTray.hasHost();
    case Kind::embedded:
        return m_embeddingTray.isThere();
    case Kind::undecided:
    case Kind::none:
        break;
    }
    return false;
}

QString TrayStatusBar::windowName(std::size_t index, const QString& autosaveName)
{
    // Zero-padded, so that plain and natural ordering agree.
    return QStringLiteral("Mireval ") + NumberText::fixed(double(index + 1), 0).rightJustified(2, u'0') + u' '
        + autosaveName;
}

StatusItem* TrayStatusBar::insertItem(const QString& autosaveName, std::size_t index)
{
    const auto at = m_items.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_items.size()));
    std::unique_ptr<TrayIcon> icon;
    if (m_kind == Kind::notifier) {
        auto notifier = std::make_unique<NotifierStatusItem>(
            m_notifierTray.makeItem(), autosaveName, m_colorScheme, m_panels, m_notifierTray, m_menuSource);
        connect(notifier.get(), &NotifierStatusItem::offeredAgain, this,
            [this, offered = notifier.get()] { offeredAgain(*offered); });
        icon = std::move(notifier);
    } else {
        // Qt looks for a tray over the bus as the first embedded icon is made.
        m_qtLooked = true;
        icon = std::make_unique<TrayStatusItem>(autosaveName, m_colorScheme);
    }
    TrayIcon* item = m_items.insert(at, std::move(icon))->get();
    scheduleDocking();
    return item;
}

void TrayStatusBar::removeItem(StatusItem* item)
{
    const auto before = m_items.size();
    std::erase_if(m_items, [item](const auto& own) { return own.get() == item; });
    if (m_items.size() != before)
        scheduleDocking();
}

void TrayStatusBar::scheduleDocking()
{
    m_dockTimer.start();
}

void TrayStatusBar::dockAll()
{
    m_joinTimer.stop();
    // All icons leave and join again in list order, so that each host lays them out afresh.
    for (const auto& item : m_items)
        item->hideIcon();
    m_joined = 0;
    joinNext();
}

void TrayStatusBar::joinNext()
{
    if (m_joined >= m_items.size() || !isAvailable())
        return;
    // Hosts place an icon once they have read it (its window name, or what it publishes on the
    // bus), so the next one joins a moment later, or the readings would race and the icons
    // land in any order. A status-notifier host shows nobody where it put them: its order is
    // known beforehand.
    const bool rightToLeft = isStatusNotifier() ? m_notifierTray.placesNewestLeftmost() : m_rightToLeft;
    const std::size_t k = m_joined++;
    const std::size_t i = rightToLeft ? m_items.size() - 1 - k : k;
    m_items[i]->showIcon(windowName(i, m_items[i]->autosaveName()));
    if (m_joined < m_items.size())
        m_joinTimer.start();
    else if (!isStatusNotifier() && !m_orderLearnt && m_items.size() > 1)
        m_orderTimer.start();
}

void TrayStatusBar::checkOrder()
{
    std::vector<int> lefts;
    for (const auto& item : m_items) {
        const QRect rect = item->screenRect();
        if (rect.isEmpty())
            return; // not placed yet: learnt from a later docking
        lefts.push_back(rect.left());
    }
    if (lefts.size() < 2)
        return;
    if (std::adjacent_find(lefts.begin(), lefts.end(), std::greater_equal<>()) == lefts.end()) {
        m_orderLearnt = true;
        return;
    }
    if (++m_orderMisses >= orderAttempts) {
        m_orderLearnt = true;
        return;
    }
    // Turned round: this host puts new icons on the other side. Mixed: a busy host read two
    // icons together and placed them by its own rule; docking again mends it.
    if (std::adjacent_find(lefts.begin(), lefts.end(), std::less_equal<>()) == lefts.end())
        m_rightToLeft = !m_rightToLeft;
    dockAll();
}

void TrayStatusBar::offeredAgain(const TrayIcon& item)
{
    // The host has the icon after every icon that joined later than it did; unless it is the
    // last so far, they all join again in order.
    const auto at
        = std::find_if(m_items.begin(), m_items.end(), [&](const auto& own) { return own.get() == &item; });
    if (at == m_items.end() || m_joined == 0 || m_reofferDockings >= orderAttempts)
        return;
    const auto i = static_cast<std::size_t>(at - m_items.begin());
    const std::size_t k = m_notifierTray.placesNewestLeftmost() ? m_items.size() - 1 - i : i;
    if (k + 1 == m_joined)
        return;
    ++m_reofferDockings;
    dockAll();
}

void TrayStatusBar::hostChanged()
{
    // The items of a tray of the other kind are made anew by the routing, which places them all
    // again.
    m_kind = kindNow();
    // A new host may place icons the other way.
    m_orderLearnt = false;
    m_orderMisses = 0;
    m_reofferDockings = 0;
    if (isAvailable())
        scheduleDocking();
    if (m_onAvailabilityChanged)
        m_onAvailabilityChanged();
}

void TrayStatusBar::menuChanged()
{
    if (!isStatusNotifier() || m_items.empty() || !m_menuSource)
        return;
    const std::vector<StatusMenuEntry> entries = m_menuSource();
    for (const auto& item : m_items)
        item->setMenu(entries);
}

void TrayStatusBar::popUpMenu(const std::vector<StatusMenuEntry>& entries, StatusItem& anchor)
{
    const QRect rect = anchor.screenRect();
    StatusMenuPopup::popUp(
        entries, rect.isEmpty() ? QCursor::pos() : rect.bottomLeft() + QPoint(0, 1 + menuGap));
}
