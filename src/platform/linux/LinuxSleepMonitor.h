#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

#include "platform/SleepMonitor.h"
#include "platform/linux/LateBus.h"

class DBusNameOwner;

// Sleep and wake from logind's PrepareForSleep signal on the system bus. Without a bus, or
// without logind, it never fires.
class LinuxSleepMonitor final : public SleepMonitor {
    Q_OBJECT

public:
    explicit LinuxSleepMonitor(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    // Takes up a bus that answered only after creation; nothing when one is in use already.
    void attach(QDBusConnection bus) { m_bus.attach(std::move(bus)); }

private slots:
    void onPrepareForSleep(const QDBusMessage& message);

private:
    void subscribe();

    LateBus m_bus;
    DBusNameOwner* m_logind = nullptr;
};
