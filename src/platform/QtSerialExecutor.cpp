#include "platform/QtSerialExecutor.h"

#include <QMetaObject>

#include <atomic>
#include <utility>

#include "platform/QtTimerFactory.h"

namespace {

// The main thread's handle on a timer of the queue: destroying it cancels the timer at once and
// has the queue's thread delete it.
class QueueTimer final : public RepeatingTimer {
public:
    QueueTimer(std::shared_ptr<std::atomic<bool>> cancelled, std::function<void()> deleteTimer)
        : m_cancelled(std::move(cancelled))
        , m_deleteTimer(std::move(deleteTimer))
    {
    }
    ~QueueTimer() override
    {
        *m_cancelled = true;
        m_deleteTimer();
    }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    std::function<void()> m_deleteTimer;
};

} // namespace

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
    // The timers go on their own thread, after the job that is running.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_repeaters.clear(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void QtSerialExecutor::submit(QObject* receiver, Job job)
{
    // The guard is made here, on the receiver's own thread, and only read there again.
    QPointer<QObject> guard(receiver);
    // Queued calls to one object run in the order they were posted: that makes the queue serial.
    QMetaObject::invokeMethod(
        m_worker, [this, guard, job = std::move(job)]() { run(guard, job); }, Qt::QueuedConnection);
}

std::unique_ptr<RepeatingTimer> QtSerialExecutor::startRepeating(
    QObject* receiver, std::chrono::milliseconds interval, Job job)
{
    const uint64_t number = ++m_lastRepeater;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QPointer<QObject> guard(receiver);
    // Made on the queue's thread, so that its firings wake only that thread.
    QMetaObject::invokeMethod(
        m_worker,
        [this, number, interval, cancelled, guard, job = std::move(job)]() mutable {
            if (*cancelled)
                return;
            m_repeaters[number]
                = QtTimerFactory().startRepeating(interval, [this, cancelled, guard, job = std::move(job)] {
                      if (!*cancelled)
                          run(guard, job);
                  });
        },
        Qt::QueuedConnection);
    return std::make_unique<QueueTimer>(std::move(cancelled), [this, number] {
        QMetaObject::invokeMethod(
            m_worker, [this, number] { m_repeaters.erase(number); }, Qt::QueuedConnection);
    });
}

void QtSerialExecutor::run(const QPointer<QObject>& receiver, const Job& job)
{
    HandBack handBack = job();
    if (!handBack)
        return;
    QMetaObject::invokeMethod(
        &m_mainSide,
        [receiver, handBack = std::move(handBack)]() {
            if (receiver)
                handBack();
        },
        Qt::QueuedConnection);
}
