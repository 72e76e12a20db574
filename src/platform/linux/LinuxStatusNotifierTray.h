#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QTimer>

#include <optional>
#include <set>

#include "platform/StatusNotifierTray.h"
#include "platform/linux/LateBus.h"

class DBusNameOwner;

// The status-notifier watcher on the session bus ("org.kde.StatusNotifierWatcher"): who owns the
// name (followed through the bus's owner changes), whether the owner answers and whether a host
// has registered with it (its IsStatusNotifierHostRegistered property, asked within a short time
// whenever the owner changes and on each of its host signals), and which program runs it, read
// from /proc, which tells how its host orders new icons. A watcher that does not answer in time
// is silent, and is asked again every few seconds. Nothing here waits for the bus. Without a bus
// there is no watcher.
class LinuxStatusNotifierTray final : public StatusNotifierTray {
    Q_OBJECT

public:
    // How long the watcher has to answer before it counts as silent.
    static constexpr int answerTimeoutMs = 1000;
    // How often a silent watcher is asked again.
    static constexpr int askAgainMs = 5000;

    explicit LinuxStatusNotifierTray(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    Watcher watcher() const override { return m_state; }
    bool hasHost() const override;
    bool placesNewestLeftmost() const override { return m_newestLeftmost; }
    bool scalesLargestIcon() const override { return m_scalesLargest; }
    std::unique_ptr<StatusNotifierItem> makeItem() override;

    void attach(QDBusConnection bus) { m_bus.attach(std::move(bus)); }

    // Whether the host of a watcher that runs as `program` (its process name) puts each new icon
    // to the left of the others. xfce4-panel's status tray (a plug-in process named
    // "panel-<n>-systray") keeps a program's icons newest first, and so does GNOME Shell's tray
    // extension (each new icon goes to the same place in the bar, left of those before);
    // lxqt-panel and KDE Plasma add them at the end.
    static bool placesNewestLeftmost(const QString& program);
    // Whether the host of a watcher that runs as `program` shows the largest image of an icon,
    // scaled to its icon height: waybar does, at 16 pixels unless its settings say otherwise.
    static bool scalesLargestIcon(const QString& program);

private slots:
    void onHostSignal(const QDBusMessage& message);
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    void subscribe();
    void follow(const QString& owner);
    void ask();
    void readProgram();
    void update(Watcher state, bool hasHost, bool newestLeftmost, bool scalesLargest);

    LateBus m_bus;
    DBusNameOwner* m_name = nullptr;
    QString m_owner; // the watcher's unique name; empty without one
    Watcher m_state = Watcher::unknown;
    bool m_hasHost = false;
    bool m_newestLeftmost = false;
    bool m_scalesLargest = false;
    // Whether the watcher's program has been read (or could not be), and a watcher's answer held
    // until it is: the items are placed once, in the order its host keeps.
    bool m_programRead = false;
    std::optional<bool> m_heldHost;
    // The hosts' own names on the bus ("org.kde.StatusNotifierHost-<pid>"), once one was seen:
    // KDE's watcher (in kded5) still says a host is registered after the panel has gone.
    std::set<QString> m_hostNames;
    bool m_hostNamesSeen = false;
    // One question to the watcher at a time; host signals that come meanwhile ask once more.
    bool m_asking = false;
    bool m_askAgain = false;
    QTimer m_askTimer;
};
