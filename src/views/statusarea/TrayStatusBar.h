#pragma once

#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

#include "views/statusarea/StatusItemArea.h"

class DesktopColorScheme;
class DesktopPanels;
class StatusNotifierTray;
class TrayIcon;

// The status area as the desktop's system tray: one tray icon per item. Whenever the icons
// change they join the tray again, one by one a moment apart. Hosts that sort by name (tint2) find names that
// sort in list order; hosts that place icons in the order they arrive put each new one either left of the
// others (trayer) or right of them, so once the icons are placed their order is checked, and where the host
// turned it round they join again the other way. It follows the tray host: one that appears, goes away or
// takes over from another is reported through the availability callback.
//
// Qt settles once, as the program first looks for a tray, between the status-notifier tray (when
// a watcher is on the session bus) and an XEmbed one. Under a status-notifier host the icons are
// NotifierStatusItems: the tray is there while a host is registered with the watcher, and the
// icons join in the order that host needs, as it keeps their places to itself.
class TrayStatusBar final : public QObject, public StatusItemArea {
    Q_OBJECT

public:
    // All three must outlive the bar.
    TrayStatusBar(
        const DesktopColorScheme& colorScheme, StatusNotifierTray& notifierTray, const DesktopPanels& panels);
    ~TrayStatusBar() override;

    StatusItem* insertItem(const QString& autosaveName, std::size_t index) override;
    void removeItem(StatusItem* item) override;
    void popUpMenu(const std::vector<StatusMenuEntry>& entries, StatusItem& anchor) override;
    bool isAvailable() const override;
    void setOnAvailabilityChanged(std::function<void()> callback) override
    {
        m_onAvailabilityChanged = std::move(callback);
    }
    void setMenuSource(std::function<std::vector<StatusMenuEntry>()> source) override
    {
        m_menuSource = std::move(source);
    }
    void menuChanged() override;

    // Whether the icons go to a status-notifier host (else to an XEmbed tray).
    bool isStatusNotifier() const { return m_statusNotifier; }

    // The name of the icon window of the item at `index` (0 = leftmost).
    static QString windowName(std::size_t index, const QString& autosaveName);

private:
    void scheduleDocking();
    void dockAll();
    // Shows the next icon in the order its host needs.
    void joinNext();
    void hostChanged();
    void checkOrder();

    const DesktopColorScheme& m_colorScheme;
    StatusNotifierTray& m_notifierTray;
    const DesktopPanels& m_panels;
    bool m_statusNotifier = false;
    std::function<std::vector<StatusMenuEntry>()> m_menuSource;
    std::deque<std::unique_ptr<TrayIcon>> m_items; // left to right
    // Gathers the changes of one rebuild into one docking, and a host's arrival into one report.
    QTimer m_dockTimer;
    QTimer m_hostTimer;
    QTimer m_orderTimer;
    QTimer m_joinTimer;
    std::size_t m_joined = 0;
    // Whether icons join right to left (for hosts that put a new icon to the left), and whether
    // that was learnt from the present host.
    bool m_rightToLeft = true;
    bool m_orderLearnt = false;
    // Dockings of the present host that left the icons out of order.
    int m_orderMisses = 0;
    std::function<void()> m_onAvailabilityChanged;
};
