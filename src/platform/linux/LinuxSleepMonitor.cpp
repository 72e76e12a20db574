#include "platform/linux/LinuxSleepMonitor.h"

LinuxSleepMonitor::LinuxSleepMonitor(QDBusConnection bus, QObject* parent)
    : SleepMonitor(parent)
    , m_bus(std::move(bus))
{
    subscribe();
}

void LinuxSleepMonitor::attach(QDBusConnection bus)
{
    if (m_bus.isConnected() || !bus.isConnected())
        return;
    m_bus = std::move(bus);
    subscribe();
}

void LinuxSleepMonitor::subscribe()
{
    if (!m_bus.isConnected())
        return;
    // Only logind's own signal counts; anyone may send a signal of that name on the bus.
    m_bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
}

void LinuxSleepMonitor::onPrepareForSleep(bool start)
{
    if (start)
        emit willSleep();
    else
        emit didWake();
}
