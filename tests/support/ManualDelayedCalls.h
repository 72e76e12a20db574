#pragma once

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/DelayedCalls.h"

// Keeps the delayed calls until the test moves its clock on.
class ManualDelayedCalls final : public DelayedCalls {
public:
    using ms = std::chrono::milliseconds;

    struct Call {
        ms delay {};
        ms due {};
        QPointer<QObject> context;
        std::function<void()> call;
    };

    void callAfter(ms delay, QObject* context, std::function<void()> call) override
    {
        m_pending.push_back({delay, now + delay, QPointer<QObject>(context), std::move(call)});
    }

    // The calls not yet run, in the order they were asked for.
    const std::vector<Call>& pending() const { return m_pending; }

    // Moves the clock on and runs every call that falls due, earliest first (ties in the order
    // they were asked for); a call whose context is gone is dropped.
    void advance(ms by)
    {
        const ms target = now + by;
        for (;;) {
            const auto next = std::min_element(m_pending.begin(), m_pending.end(),
                [](const Call& a, const Call& b) { return a.due < b.due; });
            if (next == m_pending.end() || next->due > target)
                break;
            Call call = std::move(*next);
            m_pending.erase(next);
            now = call.due;
            if (call.context)
                call.call();
        }
        now = target;
    }

    // Runs every pending call, whatever its delay.
    void runAll()
    {
        while (!m_pending.empty()) {
            const auto latest = std::max_element(m_pending.begin(), m_pending.end(),
                [](const Call& a, const Call& b) { return a.due < b.due; });
            advance(std::max(latest->due - now, ms(0)));
        }
    }

    ms now {};

private:
    std::vector<Call> m_pending;
};
