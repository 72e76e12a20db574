#include "platform/QtSerialExecutor.h"

#include <QMetaObject>
#include <QPointer>

#include <utility>

QtSerialExecutor::QtSerialExecutor(const QString& name)
    : m_worker(new QObject)
{
    // The thread's object name becomes the worker's system thread name.
    m_thread.setObjectName(name);
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

QtSerialExecutor::~QtSerialExecutor()
{
    m_thread.quit();
    m_thread.wait();
}

void QtSerialExecutor::submit(QObject* receiver, Job job)
{
    // The guard is made here, on the receiver's own thread, and only read there again.
    QPointer<QObject> guard(receiver);
    // Queued calls to one object run in the order they were posted: that makes the queue serial.
    QMetaObject::invokeMethod(
        m_worker,
        [this, guard, job = std::move(job)]() {
            HandBack handBack = job();
            if (!handBack)
                return;
            QMetaObject::invokeMethod(
                &m_mainSide,
                [guard, handBack = std::move(handBack)]() {
                    if (guard)
                        handBack();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
