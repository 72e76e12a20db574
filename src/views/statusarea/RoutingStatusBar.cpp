#include "views/statusarea/RoutingStatusBar.h"

#include "views/statusarea/RoutedStatusItem.h"
#include "views/statusarea/StatusMenuPopup.h"
#include "views/statusarea/StripStatusBar.h"
#include "views/statusarea/TrayStatusBar.h"

#include <QCursor>

#include <algorithm>
#include <cmath>

namespace {

// The gap between an item and the menu that opens from it, in points.
constexpr int menuGap = 4;

} // namespace

RoutingStatusBar::RoutingStatusBar(
    std::unique_ptr<StatusItemArea> strip, std::unique_ptr<StatusItemArea> tray)
    : m_strip(std::move(strip))
    , m_tray(std::move(tray))
{
    m_tray->setOnAvailabilityChanged([this] {
        // A tray host is a panel too: the strip may now have room higher up, or less.
        m_strip->desktopPanelsChanged();
        // The tray's icons may be of another kind now: they are made anew.
        for (const auto& item : m_items) {
            if (item->area() == m_tray.get())
                item->moveTo(nullptr, 0);
        }
        placeAll();
    });
}

RoutingStatusBar::~RoutingStatusBar()
{
    // The items leave their areas before the areas go.
    m_items.clear();
}

std::unique_ptr<RoutingStatusBar> RoutingStatusBar::desktop(const DesktopColorScheme& colorScheme,
    PanelReservation* reservation, StatusNotifierTray& notifierTray, EmbeddingTray& embeddingTray,
    const DesktopPanels& panels, DesktopWindows& desktops)
{
    return std::make_unique<RoutingStatusBar>(
        std::make_unique<StripStatusBar>(colorScheme, reservation, &desktops),
        std::make_unique<TrayStatusBar>(colorScheme, notifierTray, embeddingTray, panels));
}

bool RoutingStatusBar::fitsTray(qreal widthPt)
{
    return std::isfinite(widthPt) && widthPt > 0 && widthPt <= widestTrayImage;
}

StatusItem* RoutingStatusBar::addItem(const QString& autosaveName)
{
    m_items.push_front(std::make_unique<RoutedStatusItem>(autosaveName, *this));
    return m_items.front().get();
}

void RoutingStatusBar::removeItem(StatusItem* item)
{
    std::erase_if(m_items, [item](const auto& own) { return own.get() == item; });
}

void RoutingStatusBar::popUpMenu(const std::vector<StatusMenuEntry>& entries, StatusItem& anchor)
{
    const QRect rect = anchor.screenRect();
    StatusMenuPopup::popUp(
        entries, rect.isEmpty() ? QCursor::pos() : rect.bottomLeft() + QPoint(0, 1 + menuGap));
}

void RoutingStatusBar::setMenuSource(std::function<std::vector<StatusMenuEntry>()> source)
{
    m_strip->setMenuSource(source);
    m_tray->setMenuSource(std::move(source));
}

void RoutingStatusBar::menuChanged()
{
    m_strip->menuChanged();
    m_tray->menuChanged();
}

StatusItemArea* RoutingStatusBar::areaFor(const RoutedStatusItem& item) const
{
    if (!item.hasImage())
        return nullptr;
    // Where the strip cannot be kept in its place, a tray takes every item, drawn for its slot.
    if (fitsTray(item.image().widthPt) || !m_strip->isAvailable()) {
        // It shows nowhere until the tray knows, rather than in the strip for a moment.
        if (m_tray->isDeciding())
            return nullptr;
        if (m_tray->isAvailable())
            return m_tray.get();
    }
    return m_strip.get();
}

std::size_t RoutingStatusBar::indexIn(const StatusItemArea& area, const RoutedStatusItem& item) const
{
    std::size_t index = 0;
    for (const auto& other : m_items) {
        if (other.get() == &item)
            break;
        if (other->area() == &area)
            ++index;
    }
    return index;
}

void RoutingStatusBar::place(RoutedStatusItem& item)
{
    StatusItemArea* area = areaFor(item);
    if (area == item.area())
        return;
    item.moveTo(area, area != nullptr ? indexIn(*area, item) : 0);
}

void RoutingStatusBar::placeAll()
{
    // Items leave first, so that those joining an area count only the ones that stay there.
    for (const auto& item : m_items) {
        if (item->area() != nullptr && areaFor(*item) != item->area())
            item->moveTo(nullptr, 0);
    }
    for (const auto& item : m_items)
        place(*item);
}
