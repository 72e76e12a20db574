#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include "platform/StatusNotifierTray.h"

class DBusNameOwner;

// The status-notifier watcher on the session bus ("org.kde.StatusNotifierWatcher"): whether it
// is there (asked once as it is made, then followed through the bus's owner changes), whether a
// host has registered with it (its IsStatusNotifierHostRegistered, read again on each of its host
// signals) and which program runs it, read from /proc, which tells how its host orders new icons.
// Without a bus there is no watcher.
class LinuxStatusNotifierTray final : public StatusNotifierTray {
    Q_OBJECT

public:
    explicit LinuxStatusNotifierTray(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    bool hasWatcher() const override { return !m_owner.isEmpty(); }
    bool hasHost() const override { return hasWatcher() && m_hasHost; }
    bool placesNewestLeftmost() const override { return m_newestLeftmost; }
    std::unique_ptr<StatusNotifierItem> makeItem() override;

    // Takes up a bus that answered only after creation; nothing when one is in use already.
    void attach(QDBusConnection bus);

    // Whether the host of a watcher that runs as `program` (its process name) puts each new icon
    // to the left of the others. xfce4-panel's status tray (a plug-in process named
    // "panel-<n>-systray") keeps a program's icons newest first; lxqt-panel and KDE Plasma add
    // them at the end.
    static bool placesNewestLeftmost(const QString& program);

private slots:
    void onHostSignal(const QDBusMessage& message);
    void onOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    void subscribe();
    void follow(const QString& owner);
    void readHost();
    void readProgram();
    void update(bool hasHost, bool newestLeftmost);

    QDBusConnection m_bus;
    DBusNameOwner* m_watcher = nullptr;
    QString m_owner; // the watcher's unique name; empty without one
    bool m_hasHost = false;
    bool m_newestLeftmost = false;
};
