/*
 * Turns logind's PrepareForSleep signal into willSleep and didWake, subscribing once the bus is
 * connected.
 */
#include "platform/linux/LinuxSleepMonitor.h"

#include "platform/linux/DBusNameOwner.h"

LinuxSleepMonitor::LinuxSleepMonitor(QDBusConnection bus, QObject* parent)
    : SleepMonitor(parent)
    , m_bus(std::move(bus))
{
    m_bus.whenConnected([this] { subscribe(); });
}

void LinuxSleepMonitor::subscribe()
{
    // Only logind's own signal counts; anyone may send a signal of that name on the bus.
    m_logind = new DBusNameOwner(m_bus.connection(), QStringLiteral("org.freedesktop.login1"), this);
    // The slot uses m_logind without a check, so that object has to exist before this connection
    // is made.
    m_bus->connect(QString(), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(QDBusMessage)));
}

void LinuxSleepMonitor::onPrepareForSleep(const QDBusMessage& message)
{
    m_logind->deliver(message, [this](const QDBusMessage& signal) {
        const QList<QVariant> arguments = signal.arguments();
        // Anything but exactly one boolean is dropped; true announces the coming sleep, false the
        // wake after it.
        if (arguments.size() != 1 || arguments[0].metaType() != QMetaType::fromType<bool>())
            return;
        if (arguments[0].toBool())
            emit willSleep();
        else
            emit didWake();
    });
}
