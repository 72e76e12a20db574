#pragma once

#include <QDBusConnection>

#include "platform/SleepMonitor.h"

// Sleep and wake from logind's PrepareForSleep signal on the system bus. Without a bus, or
// without logind, it never fires.
class LinuxSleepMonitor final : public SleepMonitor {
    Q_OBJECT

public:
    explicit LinuxSleepMonitor(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

private slots:
    void onPrepareForSleep(bool start);

private:
    QDBusConnection m_bus;
};
