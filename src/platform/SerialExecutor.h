#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/RepeatingTimer.h"

class QObject;

// A queue that runs jobs one at a time, in the order they were submitted, away from the main
// thread. A job hands its result back by returning a call that runs on the main thread.
class SerialExecutor {
public:
    // Runs on the main thread once its job is done.
    using HandBack = std::function<void()>;
    // Runs on the queue; returns the hand-back (an empty one hands nothing back).
    using Job = std::function<HandBack()>;

    virtual ~SerialExecutor() = default;

    // Queues `job` behind those already queued. Its hand-back runs on the main thread afterwards,
    // unless `receiver` (a main-thread object) has been destroyed by then. Returns at once.
    virtual void submit(QObject* receiver, Job job) = 0;

    // Runs `job` on the queue every `interval`, the first time one interval from now, with about
    // 150 ms of slack; a run that comes due while the queue is busy waits for it, and runs that
    // came due meanwhile are one run. Each hand-back as for submit(). Destroying the handle
    // starts no more runs (one already running still hands back); destroy it before the queue.
    // The timer lives on the queue's own thread, so the main thread is woken only by hand-backs.
    virtual std::unique_ptr<RepeatingTimer> startRepeating(
        QObject* receiver, std::chrono::milliseconds interval, Job job)
        = 0;
};
