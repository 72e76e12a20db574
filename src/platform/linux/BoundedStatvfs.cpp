/*
 * Passes each path to a detached worker thread through a shared record guarded by its mutex, then
 * waits on the condition variable for the result. One idle worker is reused while calls return in
 * time. A worker that overruns moves to a map keyed by its path, and a later call for that path
 * takes it back or dismisses it once it is done.
 */
#include "platform/linux/BoundedStatvfs.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

// What a worker thread and its owner share; the thread keeps it alive while it runs.
struct BoundedStatvfs::Worker {
    std::mutex mutex;
    std::condition_variable changed;
    BoundedStatvfs::Function function;
    std::string path;
    bool requested = false;
    bool done = false;
    bool leave = false; // the owner no longer needs the thread
    int result = -1;
    struct statvfs values { };
};

BoundedStatvfs::BoundedStatvfs(Function function, std::chrono::milliseconds deadline)
    : m_function(std::move(function))
    , m_deadline(deadline)
{
}

BoundedStatvfs::~BoundedStatvfs()
{
    // Idle and hung workers alike end on their own once their call is over.
    auto release = [](const std::shared_ptr<Worker>& worker) {
        // Only signals, without joining: a hung call would block the destructor.
        const std::lock_guard lock(worker->mutex);
        worker->leave = true;
        worker->changed.notify_all();
    };
    if (m_idle)
        release(m_idle);
    for (const auto& [path, worker] : m_hung)
        release(worker);
}

std::shared_ptr<BoundedStatvfs::Worker> BoundedStatvfs::startWorker()
{
    auto worker = std::make_shared<Worker>();
    // A copy, since the detached thread may outlive the owner.
    worker->function = m_function;
    try {
        std::thread([worker] {
            std::unique_lock lock(worker->mutex);
            for (;;) {
                worker->changed.wait(lock, [&] { return worker->requested || worker->leave; });
                // A pending request is served before `leave` is obeyed.
                if (!worker->requested)
                    return;
                const std::string path = worker->path;
                // Unlocked during the call, or the owner could not retake the mutex when its
                // deadline passes.
                lock.unlock();
                struct statvfs values { };
                const int result = worker->function(path.c_str(), &values);
                lock.lock();
                worker->requested = false;
                worker->result = result;
                worker->values = values;
                worker->done = true;
                worker->changed.notify_all();
            }
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return worker;
}

std::optional<struct statvfs> BoundedStatvfs::call(const std::string& path)
{
    // With a 100 ms deadline and a call taking 300 ms, asking again at 200 ms gives nothing at
    // once; at 400 ms the late result is dropped and the path asked afresh.
    if (const auto hung = m_hung.find(path); hung != m_hung.end()) {
        {
            const std::lock_guard lock(hung->second->mutex);
            if (!hung->second->done)
                return std::nullopt; // its last call has not come back yet
        }
        // Back at last: the worker serves again.
        if (!m_idle)
            m_idle = std::move(hung->second);
        else {
            const std::lock_guard lock(hung->second->mutex);
            hung->second->leave = true;
            hung->second->changed.notify_all();
        }
        // Erased only after the lock above is released, as this may destroy the mutex.
        m_hung.erase(hung);
    }

    if (!m_idle)
        m_idle = startWorker();
    if (!m_idle)
        return std::nullopt;
    const std::shared_ptr<Worker> worker = m_idle;
    std::unique_lock lock(worker->mutex);
    worker->path = path;
    // Cleared first, or the previous call's `done` would end the wait with old values.
    worker->done = false;
    worker->requested = true;
    worker->changed.notify_all();
    if (!worker->changed.wait_for(lock, m_deadline, [&] { return worker->done; })) {
        lock.unlock();
        // Leaves `m_idle` null, so the next call starts a new worker.
        m_hung.emplace(path, std::move(m_idle));
        return std::nullopt;
    }
    if (worker->result != 0)
        return std::nullopt;
    return worker->values;
}
