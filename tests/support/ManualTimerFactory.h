#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/TimerFactory.h"

// Records every timer it makes and fires them only when the test says so, on a clock of its own.
class ManualTimerFactory final : public TimerFactory {
public:
    using ms = std::chrono::milliseconds;

    struct Timer {
        ms interval {};
        ms createdAt {};
        ms nextDeadline {};
        bool cancelled = false;
        std::function<void()> onFire;
    };

    std::unique_ptr<RepeatingTimer> startRepeating(ms interval, std::function<void()> onFire) override
    {
        auto timer = std::make_shared<Timer>(Timer {interval, now, now + interval, false, std::move(onFire)});
        m_created.push_back(timer);
        return std::make_unique<Handle>(timer);
    }

    // Every timer made so far, oldest first, cancelled ones included.
    const std::vector<std::shared_ptr<Timer>>& created() const { return m_created; }

    std::vector<std::shared_ptr<Timer>> live() const
    {
        std::vector<std::shared_ptr<Timer>> result;
        std::copy_if(m_created.begin(), m_created.end(), std::back_inserter(result),
            [](const auto& timer) { return !timer->cancelled; });
        return result;
    }

    // The interval of the one live timer; nothing when none runs.
    std::optional<ms> liveInterval() const
    {
        const auto timers = live();
        return timers.empty() ? std::nullopt : std::optional<ms>(timers.back()->interval);
    }

    // Fires every live timer once, as if its deadline had come; the clock does not move.
    void fire()
    {
        for (const auto& timer : live()) {
            if (!timer->cancelled)
                timer->onFire();
        }
    }

    // Moves the clock on, firing each live timer at each of its deadlines on the way, in time order.
    void advance(ms by)
    {
        const ms target = now + by;
        for (;;) {
            std::shared_ptr<Timer> next;
            for (const auto& timer : live()) {
                if (timer->nextDeadline <= target && (!next || timer->nextDeadline < next->nextDeadline))
                    next = timer;
            }
            if (!next)
                break;
            now = next->nextDeadline;
            next->nextDeadline += std::max(next->interval, ms(1));
            next->onFire();
        }
        now = target;
    }

    ms now {};

private:
    class Handle final : public RepeatingTimer {
    public:
        explicit Handle(std::shared_ptr<Timer> timer)
            : m_timer(std::move(timer))
        {
        }
        ~Handle() override { m_timer->cancelled = true; }

    private:
        std::shared_ptr<Timer> m_timer;
    };

    std::vector<std::shared_ptr<Timer>> m_created;
};
