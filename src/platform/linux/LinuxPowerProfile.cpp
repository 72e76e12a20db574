/*
 * Keeps one flag in step with the power profile daemon on D-Bus. Once a bus is connected,
 * subscribe() listens for property changes under both daemon names and asks each for its active
 * profile. Replies and signals then arrive through the event loop and end in apply(), the one
 * place that sets the flag. Callers read that flag without any traffic on the bus.
 */
#include "platform/linux/LinuxPowerProfile.h"

#include "platform/linux/DBusNameOwner.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <array>

namespace {

struct ProfileService {
    QLatin1StringView name;
    QLatin1StringView path;
};

// The daemon's current name and the one it had before; a daemon may answer to both.
constexpr std::array services {
    ProfileService {QLatin1StringView("org.freedesktop.UPower.PowerProfiles"),
        QLatin1StringView("/org/freedesktop/UPower/PowerProfiles")},
    ProfileService {
        QLatin1StringView("net.hadess.PowerProfiles"), QLatin1StringView("/net/hadess/PowerProfiles")},
};

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString activeProfile = QStringLiteral("ActiveProfile");

// Returns a pointer into the static table, valid for the whole run, or null for a name that is not
// in it.
const ProfileService* serviceNamed(const QString& name)
{
    for (const auto& service : services) {
        if (name == service.name)
            return &service;
    }
    return nullptr;
}

} // namespace

LinuxPowerProfile::LinuxPowerProfile(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    m_bus.whenConnected([this] { subscribe(); });
}

void LinuxPowerProfile::subscribe()
{
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(m_bus.connection());
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForRegistration);
    // For each name the signal is connected before the value is requested, so a change that
    // happens between the two is not missed.
    for (std::size_t i = 0; i < services.size(); ++i) {
        const ProfileService& service = services[i];
        m_owners[i] = new DBusNameOwner(m_bus.connection(), service.name, this);
        // The empty service name accepts signals from any sender; onPropertiesChanged sorts them
        // by interface and owner.
        m_bus->connect(QString(), service.path, propertiesInterface, QStringLiteral("PropertiesChanged"),
            this, SLOT(onPropertiesChanged(QDBusMessage)));
        m_watcher->addWatchedService(service.name);
        readActiveProfile(service.name);
    }
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &LinuxPowerProfile::readActiveProfile);
}

void LinuxPowerProfile::onPropertiesChanged(const QDBusMessage& message)
{
    // The service's own interface name equals its bus name; only that service's owner counts.
    const QList<QVariant> arguments = message.arguments();
    // The signal carries the interface, the changed values and the names of invalidated
    // properties; the indexing below relies on all three.
    if (arguments.size() != 3)
        return;
    const QString interfaceName = arguments[0].toString();
    for (std::size_t i = 0; i < services.size(); ++i) {
        if (m_owners[i] == nullptr || interfaceName != services[i].name)
            continue;
        m_owners[i]->deliver(message, [this](const QDBusMessage& signal) {
            const QList<QVariant> values = signal.arguments();
            applyChange(values[0].toString(), qdbus_cast<QVariantMap>(values[1]), values[2].toStringList());
        });
    }
}

void LinuxPowerProfile::applyChange(
    const QString& interfaceName, const QVariantMap& changed, const QStringList& invalidated)
{
    const ProfileService* service = serviceNamed(interfaceName);
    if (service == nullptr)
        return;
    // A new value in the signal is used directly. A property listed only as invalidated comes
    // without its value and has to be asked for again.
    if (const auto it = changed.find(activeProfile); it != changed.end())
        apply(it->toString());
    else if (invalidated.contains(activeProfile))
        readActiveProfile(service->name);
}

void LinuxPowerProfile::readActiveProfile(const QString& serviceName)
{
    const ProfileService* service = serviceNamed(serviceName);
    if (service == nullptr)
        return;
    QDBusMessage get = QDBusMessage::createMethodCall(
        service->name, service->path, propertiesInterface, QStringLiteral("Get"));
    // The name is turned into a QString because D-Bus arguments travel as QVariants of types Qt
    // can marshal.
    get << QString(service->name) << activeProfile;
    // As a child of this object the pending call is destroyed with it, so the handler cannot run
    // afterwards.
    auto* call = new QDBusPendingCallWatcher(m_bus->asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        // An error reply, as from a name nobody owns, changes nothing, so it cannot overwrite what
        // the other name reported.
        if (reply.isValid())
            apply(reply.value().variant().toString());
        // Deleted later because the watcher is still emitting its signal here.
        finished->deleteLater();
    });
}

void LinuxPowerProfile::apply(const QString& profile)
{
    // Any other text turns the mode off, including "balanced" and the empty string of a value that
    // is not text.
    m_powerSaver = profile == QLatin1StringView("power-saver");
}
