#pragma once

#include <QObject>

#include <deque>
#include <memory>
#include <vector>

#include "menubar/StatusBar.h"

class DesktopColorScheme;
class TrayStatusItem;

// The status area as the desktop's system tray: one tray icon per item. The host decides where
// each icon goes; hosts such as trayer put a new icon to the left of those they have, so the
// icons of one rebuild join the tray together, rightmost first, and stand in list order. For
// desktops that have a tray (see isAvailable()).
class TrayStatusBar final : public StatusBar {
public:
    explicit TrayStatusBar(const DesktopColorScheme& colorScheme);
    ~TrayStatusBar() override;

    TrayStatusBar(const TrayStatusBar&) = delete;
    TrayStatusBar& operator=(const TrayStatusBar&) = delete;

    StatusItem* addItem(const QString& autosaveName) override;
    void removeItem(StatusItem* item) override;
    void popUpMenu(const std::vector<StatusMenuEntry>& entries, StatusItem& anchor) override;

    // Whether the desktop runs a system tray now.
    static bool isAvailable();

private:
    void showNewIcons();

    const DesktopColorScheme& m_colorScheme;
    // Receives the queued call that shows the icons of one rebuild.
    QObject m_context;
    bool m_showPending = false;
    std::deque<std::unique_ptr<TrayStatusItem>> m_items; // left to right
};
