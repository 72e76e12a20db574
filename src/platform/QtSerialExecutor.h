#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <cstdint>
#include <map>

#include "platform/SerialExecutor.h"

// Runs the jobs on one worker thread of its own, named after the queue. Create and use it on
// the main thread; destroying it waits for the job that is running and drops the queued ones.
class QtSerialExecutor final : public SerialExecutor {
public:
    explicit QtSerialExecutor(const QString& name);
    ~QtSerialExecutor() override;

    QtSerialExecutor(const QtSerialExecutor&) = delete;
    QtSerialExecutor& operator=(const QtSerialExecutor&) = delete;

    void submit(QObject* receiver, Job job) override;
    std::unique_ptr<RepeatingTimer> startRepeating(
        QObject* receiver, std::chrono::milliseconds interval, Job job) override;

private:
    // On the worker thread: runs `job` and posts its hand-back to the main thread.
    void run(const QPointer<QObject>& receiver, const Job& job);

    // Receives the hand-backs on the main thread.
    QObject m_mainSide;
    QThread m_thread;
    // Lives on m_thread; deleted there when the thread finishes.
    QObject* m_worker;
    // The timers of startRepeating(), by number; they live on m_thread and are touched only there.
    std::map<uint64_t, std::unique_ptr<RepeatingTimer>> m_repeaters;
    uint64_t m_lastRepeater = 0;
};
