#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>
#include <utility>

#include "ManualTimerFactory.h"
#include "platform/SerialExecutor.h"

// A queue that runs nothing until the test says so. Jobs and hand-backs are two steps, so a
// test can stop between a job that has run and its hand-back. Its repeating jobs run on the
// timers of `timers`, which the test fires.
class ManualSerialExecutor final : public SerialExecutor {
public:
    explicit ManualSerialExecutor(ManualTimerFactory& timers)
        : m_timers(timers)
    {
    }

    void submit(QObject* receiver, Job job) override
    {
        m_jobs.push_back({QPointer<QObject>(receiver), std::move(job)});
    }

    // A firing runs the job at once when nothing is queued, as the queue's own thread would;
    // otherwise one run waits behind the queued jobs, however often the timer fires meanwhile.
    std::unique_ptr<RepeatingTimer> startRepeating(
        QObject* receiver, std::chrono::milliseconds interval, Job job) override
    {
        auto repeater = std::make_shared<Repeater>(Repeater {QPointer<QObject>(receiver), std::move(job)});
        auto timer = m_timers.startRepeating(interval, [this, repeater] {
            if (repeater->waiting)
                return;
            if (m_jobs.empty()) {
                keepHandBack(repeater->receiver, repeater->job());
                return;
            }
            repeater->waiting = true;
            m_jobs.push_back({repeater->receiver, [repeater]() -> HandBack {
                                  repeater->waiting = false;
                                  return repeater->cancelled ? HandBack() : repeater->job();
                              }});
        });
        return std::make_unique<Handle>(repeater, std::move(timer));
    }

    std::size_t pendingJobs() const { return m_jobs.size(); }
    std::size_t pendingHandBacks() const { return m_handBacks.size(); }

    // Runs the jobs queued so far, in order; their hand-backs wait for deliver().
    void runJobs()
    {
        auto jobs = std::exchange(m_jobs, {});
        for (auto& [receiver, job] : jobs)
            keepHandBack(receiver, job());
    }

    // Runs the waiting hand-backs, in order; those whose receiver is gone are dropped.
    void deliver()
    {
        auto handBacks = std::exchange(m_handBacks, {});
        for (auto& [receiver, handBack] : handBacks) {
            if (receiver)
                handBack();
        }
    }

    // Runs jobs and hand-backs until nothing is left, including work they submit themselves.
    void runAll()
    {
        while (!m_jobs.empty() || !m_handBacks.empty()) {
            runJobs();
            deliver();
        }
    }

private:
    struct Repeater {
        QPointer<QObject> receiver;
        Job job;
        bool waiting = false;
        bool cancelled = false;
    };

    class Handle final : public RepeatingTimer {
    public:
        Handle(std::shared_ptr<Repeater> repeater, std::unique_ptr<RepeatingTimer> timer)
            : m_repeater(std::move(repeater))
            , m_timer(std::move(timer))
        {
        }
        ~Handle() override { m_repeater->cancelled = true; }

    private:
        std::shared_ptr<Repeater> m_repeater;
        std::unique_ptr<RepeatingTimer> m_timer;
    };

    void keepHandBack(const QPointer<QObject>& receiver, HandBack handBack)
    {
        if (handBack)
            m_handBacks.push_back({receiver, std::move(handBack)});
    }

    ManualTimerFactory& m_timers;
    std::deque<std::pair<QPointer<QObject>, Job>> m_jobs;
    std::deque<std::pair<QPointer<QObject>, HandBack>> m_handBacks;
};
