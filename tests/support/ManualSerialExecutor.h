#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <utility>

#include "platform/SerialExecutor.h"

// A queue that runs nothing until the test says so. Jobs and hand-backs are two steps, so a
// test can stop between a job that has run and its hand-back.
class ManualSerialExecutor final : public SerialExecutor {
public:
    void submit(QObject* receiver, Job job) override
    {
        m_jobs.push_back({QPointer<QObject>(receiver), std::move(job)});
    }

    std::size_t pendingJobs() const { return m_jobs.size(); }
    std::size_t pendingHandBacks() const { return m_handBacks.size(); }

    // Runs the jobs queued so far, in order; their hand-backs wait for deliver().
    void runJobs()
    {
        auto jobs = std::exchange(m_jobs, {});
        for (auto& [receiver, job] : jobs) {
            if (HandBack handBack = job())
                m_handBacks.push_back({receiver, std::move(handBack)});
        }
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
    std::deque<std::pair<QPointer<QObject>, Job>> m_jobs;
    std::deque<std::pair<QPointer<QObject>, HandBack>> m_handBacks;
};
