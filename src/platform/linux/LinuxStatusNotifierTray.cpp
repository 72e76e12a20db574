#include "platform/linux/LinuxStatusNotifierTray.h"

#include "platform/linux/DBusNameOwner.h"
#include "platform/linux/LinuxStatusNotifierItem.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

} // namespace

LinuxStatusNotifierTray::LinuxStatusNotifierTray(QDBusConnection bus, QObject* parent)
    : StatusNotifierTray(parent)
    , m_bus(std::move(bus))
{
    subscribe();
}

void LinuxStatusNotifierTray::attach(QDBusConnection bus)
{
    if (m_bus.isConnected() || !bus.isConnected())
        return;
    m_bus = std::move(bus);
    subscribe();
}

bool LinuxStatusNotifierTray::placesNewestLeftmost(const QString& program)
{
    static const QRegularExpression xfceStatusTray(QStringLiteral("^panel-[0-9]+-systray$"));
    return xfceStatusTray.match(program).hasMatch();
}

void LinuxStatusNotifierTray::subscribe()
{
    if (!m_bus.isConnected())
        return;
    m_watcher = new DBusNameOwner(m_bus, watcherService, this);
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        m_bus.connect(QString(), watcherPath, watcherInterface, QLatin1String(signal), this,
            SLOT(onHostSignal(QDBusMessage)));
    }
    m_bus.connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), {watcherService},
        QString(), this, SLOT(onOwnerChanged(QString, QString, QString)));
    // The one question that waits: Qt makes the same one, just as blocking, when it first looks
    // for a tray, and whoever asks hasWatcher() then must hear what Qt heard.
    const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(watcherService);
    follow(owner.isValid() ? owner.value() : QString());
}

void LinuxStatusNotifierTray::onOwnerChanged(const QString& name, const QString&, const QString& newOwner)
{
    if (name == watcherService)
        follow(newOwner);
}

void LinuxStatusNotifierTray::onHostSignal(const QDBusMessage& message)
{
    m_watcher->deliver(message, [this](const QDBusMessage&) { readHost(); });
}

void LinuxStatusNotifierTray::follow(const QString& owner)
{
    if (owner == m_owner)
        return;
    m_owner = owner;
    // A new watcher has no host until it says otherwise.
    m_hasHost = false;
    m_newestLeftmost = false;
    emit changed();
    if (!m_owner.isEmpty()) {
        readHost();
        readProgram();
    }
}

void LinuxStatusNotifierTray::readHost()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        m_owner, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
        [this, owner = m_owner](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<QDBusVariant> reply = *finished;
            // An answer from a watcher that has gone since is no longer news.
            if (owner == m_owner)
                update(reply.isValid() && reply.value().variant().toBool(), m_newestLeftmost);
            finished->deleteLater();
        });
}

void LinuxStatusNotifierTray::readProgram()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        busService, busPath, busService, QStringLiteral("GetConnectionUnixProcessID"));
    ask << m_owner;
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
        [this, owner = m_owner](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<uint> reply = *finished;
            if (owner == m_owner && reply.isValid()) {
                // The desktop's process, not the recorded machine's: always the real /proc.
                QFile comm(QStringLiteral("/proc/%1/comm").arg(reply.value()));
                const QString program = comm.open(QIODevice::ReadOnly)
                    ? QString::fromUtf8(comm.readAll()).trimmed()
                    : QString();
                update(m_hasHost, placesNewestLeftmost(program));
            }
            finished->deleteLater();
        });
}

void LinuxStatusNotifierTray::update(bool hasHost, bool newestLeftmost)
{
    if (hasHost == m_hasHost && newestLeftmost == m_newestLeftmost)
        return;
    m_hasHost = hasHost;
    m_newestLeftmost = newestLeftmost;
    emit changed();
}

std::unique_ptr<StatusNotifierItem> LinuxStatusNotifierTray::makeItem()
{
    // Each item is a client of the session bus of its own, as hosts find an item by its bus name.
    return std::make_unique<LinuxStatusNotifierItem>();
}
