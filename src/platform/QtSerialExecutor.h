#pragma once

#include <QObject>
#include <QString>
#include <QThread>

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

private:
    // Receives the hand-backs on the main thread.
    QObject m_mainSide;
    QThread m_thread;
    // Lives on m_thread; deleted there when the thread finishes.
    QObject* m_worker;
};
