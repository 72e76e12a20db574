#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/StatusNotifierItem.h"

class DBusExportedObject;
struct DBusMenuLayout;

// A status-notifier item's menu as a "com.canonical.dbusmenu" object, which hosts read and show
// themselves. Entries get ids that are never reused within the run, so an event for an entry of
// an older menu is refused rather than taken for the entry now in its place. Unknown ids and
// properties are answered with errors.
class LinuxDBusMenu final {
public:
    static inline const QString objectPath = QStringLiteral("/MenuBar");

    struct Callbacks {
        std::function<void(const QList<int>&)> chosen;
        std::function<void()> aboutToShow;
    };

    explicit LinuxDBusMenu(Callbacks callbacks);
    ~LinuxDBusMenu();

    LinuxDBusMenu(const LinuxDBusMenu&) = delete;
    LinuxDBusMenu& operator=(const LinuxDBusMenu&) = delete;

    // Puts the object on `bus` at `path`; false when the bus refused.
    bool exportOn(QDBusConnection bus);
    // Takes the object off the bus it was put on; hosts that look for menus find none.
    void withdraw();
    // Takes the menu; tells the hosts when it differs from the last one.
    void setEntries(const std::vector<StatusNotifierItem::MenuEntry>& entries);

private:
    struct Node {
        const StatusNotifierItem::MenuEntry* entry = nullptr; // none for the root
        QList<int> path;
        std::vector<int> children;
    };

    QDBusMessage handle(const QDBusMessage& call);
    void number(
        const std::vector<StatusNotifierItem::MenuEntry>& entries, int parent, const QList<int>& path);
    QVariantMap propertiesOf(int id, const QStringList& names) const;
    DBusMenuLayout layoutOf(int id, int depth, const QStringList& names) const;
    // Runs the event of a known entry on a later turn.
    void later(int id, const QString& eventId);
    bool aboutToShow(int id, bool& changed);

    Callbacks m_callbacks;
    QObject m_context;
    std::unique_ptr<DBusExportedObject> m_object;
    QDBusConnection m_bus {QString()};
    std::vector<StatusNotifierItem::MenuEntry> m_entries;
    std::map<int, Node> m_nodes;
    int m_nextId = 1;
    uint m_revision = 1;
};
