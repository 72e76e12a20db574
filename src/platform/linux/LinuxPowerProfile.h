#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <array>

#include "platform/PowerProfile.h"
#include "platform/linux/LateBus.h"

class DBusNameOwner;
class QDBusServiceWatcher;

// The power-saving mode as power-profiles-daemon reports it on the system bus: on while its
// active profile is "power-saver". The value is read once, asynchronously, at creation and when
// the daemon (re)appears, and then follows the daemon's property-change signal; no question
// ever waits for the bus. Without a bus or a daemon the mode reads off.
class LinuxPowerProfile final : public QObject, public PowerProfile {
    Q_OBJECT

public:
    explicit LinuxPowerProfile(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    bool isLowPowerModeEnabled() const override { return m_powerSaver; }

    // Takes up a bus that answered only after creation; nothing when one is in use already.
    void attach(QDBusConnection bus) { m_bus.attach(std::move(bus)); }

private slots:
    void onPropertiesChanged(const QDBusMessage& message);

private:
    void applyChange(
        const QString& interfaceName, const QVariantMap& changed, const QStringList& invalidated);
    void subscribe();
    void readActiveProfile(const QString& serviceName);
    void apply(const QString& profile);

    LateBus m_bus;
    QDBusServiceWatcher* m_watcher = nullptr;
    std::array<DBusNameOwner*, 2> m_owners {}; // one per name the daemon may have
    bool m_powerSaver = false;
};
