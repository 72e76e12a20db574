#pragma once

#include <functional>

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
};
