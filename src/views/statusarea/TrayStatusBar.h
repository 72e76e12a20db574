#pragma once

#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

#include "views/statusarea/StatusItemArea.h"

class DesktopColorScheme;
class DesktopPanels;
class EmbeddingTray;
class StatusNotifierTray;
class TrayIcon;

// The status area as the desktop's system tray: one tray icon per item. Whenever the icons
// change they join the tray again, one by one a moment apart. Hosts that sort by name (tint2) find names that
// sort in list order; hosts that place icons in the order they arrive put each new one either left of the
// others (trayer) or right of them, so once the icons are placed their order is checked, and where the host
// turned it round they join again the other way. It follows the tray host: one that appears, goes away or
// takes over from another, or a tray of the other kind, is reported through the availability callback.
//
// The kind of tray follows the status-notifier watcher: while one answers and a host is registered with
// it, the icons are NotifierStatusItems, which join in the order that host needs, as it keeps their
// places to itself; otherwise they are embedded (XEmbed) TrayStatusItems while an embedding tray is
// there. Qt looks for a tray over the bus, waiting for the watcher's answer, and settles on one kind
// for the run, as the first embedded icon is made, so that happens only with an embedding tray there
// and once the watcher has answered us or is known to be absent: a watcher that owns its name and
// never answers leaves the items in the strip. Until the watcher's first answer, for a second and a
// half at most, the tray is still deciding and its items wait.
class TrayStatusBar final : public QObject, public StatusItemArea {
    Q_OBJECT

public:
    // All four must outlive the bar.
    TrayStatusBar(const DesktopColorScheme& colorScheme, StatusNotifierTray& notifierTray,
        EmbeddingTray& embeddingTray, const DesktopPanels& panels);
    ~TrayStatusBar() override;

    StatusItem* insertItem(const QString& autosaveName, std::size_t index) override;
    void removeItem(StatusItem* item) override;
    void popUpMenu(const std::vector<StatusMenuEntry>& entries, StatusItem& anchor) override;
    bool isAvailable() const override;
    bool isDeciding() const override { return m_kind == Kind::undecided; }
    void setOnAvailabilityChanged(std::function<void()> callback) override
    {
        m_onAvailabilityChanged = std::move(callback);
    }
    void setMenuSource(std::function<std::vector<StatusMenuEntry>()> source) override
    {
        m_menuSource = std::move(source);
    }
    void menuChanged() override;

    // Whether the icons go to a status-notifier host (else to an XEmbed tray, or nowhere).
    bool isStatusNotifier() const { return m_kind == Kind::notifier; }

    // How long the tray waits at most for the watcher's first answer before it gives up on it.
    static constexpr int decisionLimitMs = 1500;

    // The name of the icon window of the item at `index` (0 = leftmost).
    static QString windowName(std::size_t index, const QString& autosaveName);

private:
    enum class Kind {
        undecided, // the watcher has not answered yet
        none, // the watcher does not answer: no tray can be asked for without waiting on it
        embedded,
        notifier,
    };

    Kind kindNow() const;
    void watcherChanged();
    void embeddingTrayChanged();
    void scheduleDocking();
    void dockAll();
    // Shows the next icon in the order its host needs.
    void joinNext();
    void hostChanged();
    void checkOrder();
    // A status-notifier host lost `item` and was given it again, after the others.
    void offeredAgain(const TrayIcon& item);

    const DesktopColorScheme& m_colorScheme;
    StatusNotifierTray& m_notifierTray;
    EmbeddingTray& m_embeddingTray;
    const DesktopPanels& m_panels;
    Kind m_kind = Kind::undecided;
    // Whether Qt has made its look for a tray, which it makes once.
    bool m_qtLooked = false;
    // Whether the first decision is overdue, the watcher still unheard.
    bool m_decisionDue = false;
    QTimer m_decisionTimer;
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
    // Dockings for the present host because it lost an icon that joined before others.
    int m_reofferDockings = 0;
    std::function<void()> m_onAvailabilityChanged;
};
