#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <optional>

// A dbus-daemon of the test's own, with no services to activate, and named connections to it.
// The daemon ends with the object.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    const QString& address() const { return m_address; }

    // A new connection to the bus; each call gives a separate client.
    QDBusConnection connect();

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// Runs the event loop until `done` holds or `limit` has passed; tells whether it held.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5));

// An object on the bus that answers every call to its path with `handle` (a reply, or an
// error the handler makes itself; nothing leaves the call unanswered).
class ScriptedObject final : public QDBusVirtualObject {
public:
    using Handler = std::function<std::optional<QDBusMessage>(const QDBusMessage&)>;

    explicit ScriptedObject(Handler handle)
        : m_handle(std::move(handle))
    {
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (const auto reply = m_handle(message))
            connection.send(*reply);
        return true;
    }

private:
    Handler m_handle;
};
