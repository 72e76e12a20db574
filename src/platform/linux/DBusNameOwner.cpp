/*
 * Tracks which connection owns a bus name and filters signals by it. The constructor subscribes to
 * ownership changes and then asks for the current owner; both routes end in learn, which records
 * the owner, replays the signals deliver had put aside and announces the change. Until learn has
 * run once, m_owner has no value and deliver can only queue.
 */
#include "platform/linux/DBusNameOwner.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

} // namespace

DBusNameOwner::DBusNameOwner(QDBusConnection bus, QString name, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_name(std::move(name))
{
    if (!m_bus.isConnected())
        return;
    // Signals of the bus itself are matched without asking anyone who owns what.
    m_bus.connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), {m_name}, QString(),
        this, SLOT(onNameOwnerChanged(QString, QString, QString)));
    QDBusMessage ask
        = QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetNameOwner"));
    ask << m_name;
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QString> reply = *finished;
        // An error means the name has no owner; a change that came first is newer.
        if (!m_owner)
            learn(reply.isValid() ? reply.value() : QString());
        finished->deleteLater();
    });
}

void DBusNameOwner::deliver(const QDBusMessage& signal, const Handler& handler)
{
    if (!m_owner) {
        // Once 32 signals wait, further ones are dropped and the earliest are kept.
        if (m_held.size() < maxHeld)
            m_held.emplace_back(signal, handler);
        return;
    }
    if (!m_owner->isEmpty() && signal.service() == *m_owner)
        handler(signal);
}

void DBusNameOwner::onNameOwnerChanged(const QString& name, const QString&, const QString& newOwner)
{
    if (name == m_name)
        learn(newOwner);
}

void DBusNameOwner::learn(const QString& owner)
{
    // An unset owner differs from an empty one, so the first answer is announced even when nobody
    // owns the name.
    const bool changed = m_owner != owner;
    // The owner must be set before the replay, or deliver would queue the same signals again.
    m_owner = owner;
    auto held = std::exchange(m_held, {});
    for (const auto& [signal, handler] : held)
        deliver(signal, handler);
    if (changed)
        emit ownerChanged(owner);
}
