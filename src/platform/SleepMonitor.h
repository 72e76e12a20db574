#pragma once

#include <QObject>

// Tells when the system is about to sleep and when it has woken. Both signals are emitted on
// the main thread; a system that cannot tell never emits them.
class SleepMonitor : public QObject {
    Q_OBJECT

public:
    ~SleepMonitor() override = default;

signals:
    void willSleep();
    void didWake();

protected:
    explicit SleepMonitor(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
};
