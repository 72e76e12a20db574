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
// the program open windows without end. A watcher that drops the item while it is shown (GNOME's
// tray extension does when setting it up fails on a busy machine) is told of it again, up to
// `maxReregistrations` times each time it is shown.
class LinuxStatusNotifierItem final : public StatusNotifierItem {
    Q_OBJECT

public:
    static inline const QString itemPath = QStringLiteral("/StatusNotifierItem");
    // The least time between two requests of one kind that are passed on.
    static constexpr qint64 minRequestInterval = 150; // ms
    static constexpr int maxReregistrations = 3;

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
    void onItemUnregistered(const QString& id);

private:
    enum Request { activate, secondary, context, scroll, requestKinds };

    QDBusMessage handle(const QDBusMessage& call);
    QVariantMap properties() const;
    void emitSignal(const char* name);
    // Whether a request of `kind` may pass now.
    bool admit(Request kind);
    void registerWithWatcher();

    QString m_connectionName;
    QDBusConnection m_bus {QString()};
    QString m_service;
    std::unique_ptr<DBusExportedObject> m_object;
    std::unique_ptr<LinuxDBusMenu> m_menu;
    bool m_exported = false;
    bool m_shown = false;
    bool m_followsWatcher = false;
    int m_reregistrations = 0;
    QString m_id = QStringLiteral("mireval");
    QString m_title = QStringLiteral("Mireval");
    QString m_toolTip;
    std::vector<Pixmap> m_icon;
    std::array<QElapsedTimer, requestKinds> m_lastRequest;
};
