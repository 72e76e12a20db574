#include "platform/linux/LinuxPowerProfile.h"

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
    subscribe();
}

void LinuxPowerProfile::attach(QDBusConnection bus)
{
    if (m_bus.isConnected() || !bus.isConnected())
        return;
    m_bus = std::move(bus);
    subscribe();
}

void LinuxPowerProfile::subscribe()
{
    if (!m_bus.isConnected())
        return;
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(m_bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForRegistration);
    for (const auto& service : services) {
        // The service's own interface name equals its bus name.
        m_bus.connect(service.name, service.path, propertiesInterface, QStringLiteral("PropertiesChanged"),
            this, SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        m_watcher->addWatchedService(service.name);
        readActiveProfile(service.name);
    }
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &LinuxPowerProfile::readActiveProfile);
}

void LinuxPowerProfile::onPropertiesChanged(
    const QString& interfaceName, const QVariantMap& changed, const QStringList& invalidated)
{
    const ProfileService* service = serviceNamed(interfaceName);
    if (service == nullptr)
        return;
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
    get << QString(service->name) << activeProfile;
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        if (reply.isValid())
            apply(reply.value().variant().toString());
        finished->deleteLater();
    });
}

void LinuxPowerProfile::apply(const QString& profile)
{
    m_powerSaver = profile == QLatin1StringView("power-saver");
}
