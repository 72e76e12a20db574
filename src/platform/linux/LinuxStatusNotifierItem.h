#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QString>

#include <array>
#include <memory>
#include <vector>

#include "platform/StatusNotifierItem.h"

class DBusExportedObject;
class LinuxDBusMenu;

// A status-notifier item ("org.kde.StatusNotifierItem") of the program's own on the session bus:
// a connection of its own that owns "org.kde.StatusNotifierItem-<pid>-<n>", the item at
// /StatusNotifierItem and its menu at /MenuBar, registered with the watcher as it is shown.
// The item is not a menu (ItemIsMenu false): a click is Activate, the other button ContextMenu.
// Requests of one kind that come faster than a person clicks are dropped, so a peer cannot make
// the program open windows without end. A watcher that refuses or drops the shown item (a host
// still starting) is asked again, a few times; a withdrawn item is off the bus altogether, so a
// host that searches the bus for items finds none to show.
class LinuxStatusNotifierItem final : public StatusNotifierItem {
    Q_OBJECT

public:
    static inline const QString itemPath = QStringLiteral("/StatusNotifierItem");
    // The least time between two requests of one kind that are passed on.
    static constexpr qint64 minRequestInterval = 150; // ms
    // How long after a refusal or a drop the watcher is looked at again, and how often at most
    // while the item stays shown.
    static constexpr int recheckDelay = 1000; // ms
    static constexpr int maxRegistrations = 5;

    // Connects to the bus at `address`, the session bus when empty.
    explicit LinuxStatusNotifierItem(const QString& address = {}, QObject* parent = nullptr);
    ~LinuxStatusNotifierItem() override;

    void setIdentity(const QString& id, const QString& title) override;
    void setIcon(const std::vector<Pixmap>& sizes) override;
    void setToolTip(const QString& text) override;
    void setMenu(const std::vector<MenuEntry>& entries) override;
    void show() override;
    void hide() override;
    bool isShown() const override { return m_shown; }

    // The bus name the item owns while shown.
    const QString& serviceName() const { return m_service; }

private slots:
    void onWatcherDropped(const QString& item);

private:
    enum Request { activate, secondary, context, scroll, requestKinds };

    QDBusMessage handle(const QDBusMessage& call);
    QVariantMap initialProperties() const;
    QVariant toolTipValue() const;
    void emitSignal(const char* name);
    // Whether a request of `kind` may pass now.
    bool admit(Request kind);
    void registerWithWatcher();
    // Registers again, after a moment, unless the watcher lists the item by then.
    void recheckLater();
    bool isOurs(const QString& registered) const;

    QString m_connectionName;
    QDBusConnection m_bus {QString()};
    QString m_service;
    std::unique_ptr<DBusExportedObject> m_object;
    std::unique_ptr<LinuxDBusMenu> m_menu;
    bool m_exported = false;
    bool m_shown = false;
    // Counts the times shown, so an answer or a timer of an earlier showing is recognised.
    int m_showing = 0;
    int m_registrations = 0;
    bool m_recheckPending = false;
    QString m_id = QStringLiteral("mireval");
    QString m_title = QStringLiteral("Mireval");
    QString m_toolTip;
    std::vector<Pixmap> m_icon;
    // What hosts read, kept as it is sent: hosts read it after every change they are told of,
    // so it is encoded once per change rather than on each read.
    QVariantMap m_properties;
    std::array<QElapsedTimer, requestKinds> m_lastRequest;
};
