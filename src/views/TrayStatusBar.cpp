/*
 * Owns the tray's status items: addItem puts a new one at the front and returns a plain pointer,
 * valid until removeItem is called for it or the bar is destroyed.
 */
#include "views/TrayStatusBar.h"

#include "views/StatusMenuPopup.h"
#include "views/TrayStatusItem.h"

#include <QCursor>
#include <QSystemTrayIcon>

#include <algorithm>

namespace {

// The gap between an item and the menu that opens from it, in points.
constexpr int menuGap = 4;

} // namespace

TrayStatusBar::TrayStatusBar(const DesktopColorScheme& colorScheme)
    : m_colorScheme(colorScheme)
{
}

TrayStatusBar::~TrayStatusBar() = default;

bool TrayStatusBar::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

StatusItem* TrayStatusBar::addItem(const QString& autosaveName)
{
    m_items.push_front(std::make_unique<TrayStatusItem>(autosaveName, m_colorScheme));
    return m_items.front().get();
}

void TrayStatusBar::removeItem(StatusItem* item)
{
    std::erase_if(m_items, [item](const auto& own) { return own.get() == item; });
}

void TrayStatusBar::popUpMenu(const std::vector<StatusMenuEntry>& entries, StatusItem& anchor)
{
    const QRect rect = anchor.screenRect();
    // An item with an empty rectangle gets its menu at the cursor. Otherwise QRect's bottom is the
    // last row inside the item: with top 0 and height 24 it is 23, and the menu opens at 28.
    StatusMenuPopup::popUp(
        entries, rect.isEmpty() ? QCursor::pos() : rect.bottomLeft() + QPoint(0, 1 + menuGap));
}
