#include "views/statusarea/TrayStatusBar.h"

#include "views/statusarea/StatusMenuPopup.h"
#include "views/statusarea/TrayStatusItem.h"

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
    if (!m_showPending) {
        m_showPending = true;
        QMetaObject::invokeMethod(
            &m_context, [this] { showNewIcons(); }, Qt::QueuedConnection);
    }
    return m_items.front().get();
}

void TrayStatusBar::showNewIcons()
{
    m_showPending = false;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        (*it)->showIcon();
}

void TrayStatusBar::removeItem(StatusItem* item)
{
    std::erase_if(m_items, [item](const auto& own) { return own.get() == item; });
}

void TrayStatusBar::popUpMenu(const std::vector<StatusMenuEntry>& entries, StatusItem& anchor)
{
    const QRect rect = anchor.screenRect();
    StatusMenuPopup::popUp(
        entries, rect.isEmpty() ? QCursor::pos() : rect.bottomLeft() + QPoint(0, 1 + menuGap));
}
