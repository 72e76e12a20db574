#include "platform/linux/LinuxStatusNotifierTray.h"

#include "platform/linux/DBusNameOwner.h"
#include "platform/linux/LinuxStatusNotifierItem.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QRegularExpression>

#include <utility>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
const QString hostNamePrefix = QStringLiteral("org.kde.StatusNotifierHost-");

} // namespace

LinuxStatusNotifierTray::LinuxStatusNotifierTray(QDBusConnection bus, QObject* parent)
    : StatusNotifierTray(parent)
    , m_bus(std::move(bus))
{
    m_askTimer.setSingleShot(true);
    m_askTimer.setInterval(askAgainMs);
    connect(&m_askTimer, &QTimer::timeout, this, &LinuxStatusNotifierTray::ask);
    if (!m_bus.isConnected())
        m_state = Watcher::absent;
    m_bus.whenConnected([this] { subscribe(); });
}

bool LinuxStatusNotifierTray::placesNewestLeftmost(const QString& program)
{
    static const QRegularExpression xfceStatusTray(QStringLiteral("^panel-[0-9]+-systray$"));
    return xfceStatusTray.match(program).hasMatch() || program == QLatin1String("gnome-shell");
}

bool LinuxStatusNotifierTray::scalesLargestIcon(const QString& program)
{
    return program == QLatin1String("waybar");
}

void LinuxStatusNotifierTray::subscribe()
{
    m_name = new DBusNameOwner(m_bus.connection(), watcherService, this);
    connect(m_name, &DBusNameOwner::ownerChanged, this, &LinuxStatusNotifierTray::follow);
    m_bus->connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), this,
        SLOT(onNameOwnerChanged(QString, QString, QString)));
    // The hosts' names there already; one that comes or goes meanwhile is told by the signal.
    auto* names = new QDBusPendingCallWatcher(m_bus->asyncCall(QDBusMessage::createMethodCall(busService,
                                                  busPath, busService, QStringLiteral("ListNames"))),
        this);
    connect(names, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QStringList> reply = *finished;
        if (!reply.isValid())
            return;
        for (const QString& name : reply.value()) {
            if (name.startsWith(hostNamePrefix) && !m_hostNames.contains(name))
                onNameOwnerChanged(name, QString(), name);
        }
    });
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        m_bus->connect(QString(), watcherPath, watcherInterface, QLatin1String(signal), this,
            SLOT(onHostSignal(QDBusMessage)));
    }
}

bool LinuxStatusNotifierTray::hasHost() const
{
    // A watcher that outlives its panel's host is believed only while a host's name is there.
    return m_state == Watcher::answers && m_hasHost && (!m_hostNamesSeen || !m_hostNames.empty());
}

void LinuxStatusNotifierTray::onNameOwnerChanged(const QString& name, const QString&, const QString& newOwner)
{
    if (!name.startsWith(hostNamePrefix))
        return;
    const bool before = hasHost();
    if (newOwner.isEmpty()) {
        m_hostNames.erase(name);
    } else {
        m_hostNames.insert(name);
        m_hostNamesSeen = true;
    }
    if (hasHost() != before)
        emit changed();
}

void LinuxStatusNotifierTray::onHostSignal(const QDBusMessage& message)
{
    m_name->deliver(message, [this](const QDBusMessage&) { ask(); });
}

void LinuxStatusNotifierTray::follow(const QString& owner)
{
    m_owner = owner;
    m_askTimer.stop();
    m_askAgain = false;
    m_programRead = false;
    m_heldHost.reset();
    // A new watcher has no host, and is not known to answer, until it says otherwise.
    update(owner.isEmpty() ? Watcher::absent : Watcher::unknown, false, false, false);
    if (!m_owner.isEmpty()) {
        ask();
        readProgram();
    }
}

void LinuxStatusNotifierTray::ask()
{
    if (m_owner.isEmpty())
        return;
    if (m_asking) {
        m_askAgain = true;
        return;
    }
    m_asking = true;
    QDBusMessage get = QDBusMessage::createMethodCall(
        m_owner, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* call = new QDBusPendingCallWatcher(m_bus->asyncCall(get, answerTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
        [this, owner = m_owner](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            m_asking = false;
            // An answer from a watcher that has gone since is no longer news; the new one is
            // asked on its own.
            if (owner != m_owner) {
                m_askAgain = false;
                ask();
                return;
            }
            const QDBusPendingReply<QDBusVariant> reply = *finished;
            const QDBusError::ErrorType error = reply.isError() ? reply.error().type() : QDBusError::NoError;
            if (error == QDBusError::NoReply || error == QDBusError::Timeout) {
                update(Watcher::silent, false, m_newestLeftmost, m_scalesLargest);
                m_askTimer.start();
            } else if (error == QDBusError::ServiceUnknown || error == QDBusError::Disconnected) {
                // Gone: the bus's owner change follows.
                update(Watcher::absent, false, m_newestLeftmost, m_scalesLargest);
            } else {
                // Any other answer, an error included, shows a watcher at work; only a true
                // property says a host shows the icons.
                const bool hasHost = reply.isValid() && reply.value().variant().toBool();
                // Placed before the host's order is known, the items would be placed again at
                // once, and a host still reading them (GNOME's extension) loses one.
                if (!m_programRead)
                    m_heldHost = hasHost;
                else
                    update(Watcher::answers, hasHost, m_newestLeftmost, m_scalesLargest);
            }
            if (std::exchange(m_askAgain, false))
                ask();
        });
}

void LinuxStatusNotifierTray::readProgram()
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        busService, busPath, busService, QStringLiteral("GetConnectionUnixProcessID"));
    question << m_owner;
    auto* call = new QDBusPendingCallWatcher(m_bus->asyncCall(question), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
        [this, owner = m_owner](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<uint> reply = *finished;
            if (owner != m_owner)
                return;
            QString program;
            if (reply.isValid()) {
                // The desktop's process, not the recorded machine's: always the real /proc.
                QFile comm(QStringLiteral("/proc/%1/comm").arg(reply.value()));
                if (comm.open(QIODevice::ReadOnly))
                    program = QString::fromUtf8(comm.readAll()).trimmed();
            }
            m_programRead = true;
            const std::optional<bool> held = std::exchange(m_heldHost, std::nullopt);
            if (held)
                update(Watcher::answers, *held, placesNewestLeftmost(program), scalesLargestIcon(program));
            else
                update(m_state, m_hasHost, placesNewestLeftmost(program), scalesLargestIcon(program));
        });
}

void LinuxStatusNotifierTray::update(Watcher state, bool hasHost, bool newestLeftmost, bool scalesLargest)
{
    if (state == m_state && hasHost == m_hasHost && newestLeftmost == m_newestLeftmost
        && scalesLargest == m_scalesLargest)
        return;
    m_state = state;
    m_hasHost = hasHost;
    m_newestLeftmost = newestLeftmost;
    m_scalesLargest = scalesLargest;
    emit changed();
}

std::unique_ptr<StatusNotifierItem> LinuxStatusNotifierTray::makeItem()
{
    // Each item is a client of the session bus of its own, as hosts find an item by its bus name.
    return std::make_unique<LinuxStatusNotifierItem>();
}
