#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Passes on the signals that the owner of a well-known bus name sent, and drops those of
// anyone else, without ever waiting on the bus. Qt's own sender filter asks the bus for the
// owner with a blocking call the moment a signal is connected, which holds up the program for
// as long as the bus takes to answer; here the owner is asked asynchronously and then followed
// through the bus's NameOwnerChanged, and signals that come before the first answer wait for it.
// Main thread.
class DBusNameOwner final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const QDBusMessage&)>;

    DBusNameOwner(QDBusConnection bus, QString name, QObject* parent = nullptr);

    const QString& name() const { return m_name; }
    // The name's owner (empty: nobody), once the bus said.
    const std::optional<QString>& owner() const { return m_owner; }

    // Runs `handler` with `signal` when its sender owns the name, now or, while the owner is not
    // known yet, once it is.
    void deliver(const QDBusMessage& signal, const Handler& handler);

signals:
    // The bus said who owns the name, or that this changed.
    void ownerChanged(const QString& owner);

private slots:
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    void learn(const QString& owner);

    // Signals held until the first answer; a few are plenty for the moment it takes.
    static constexpr std::size_t maxHeld = 32;

    QDBusConnection m_bus;
    QString m_name;
    std::optional<QString> m_owner; // empty string: nobody owns the name
    std::vector<std::pair<QDBusMessage, Handler>> m_held;
};
