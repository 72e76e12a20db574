#include "platform/QtTimerFactory.h"

#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// A coarse timer may fire up to 5 % of its interval off its deadline; up to 3 s that stays
// within the 150 ms of slack allowed, beyond it a precise timer keeps to it.
constexpr std::chrono::milliseconds longestCoarseInterval {3000};

class QtRepeatingTimer final : public RepeatingTimer {
public:
    QtRepeatingTimer(std::chrono::milliseconds interval, std::function<void()> onFire)
    {
        const auto clamped = std::clamp<std::chrono::milliseconds::rep>(
            interval.count(), 1, std::numeric_limits<int>::max());
        m_timer.setTimerType(interval <= longestCoarseInterval ? Qt::CoarseTimer : Qt::PreciseTimer);
        m_timer.setInterval(static_cast<int>(clamped));
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(onFire));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<RepeatingTimer> QtTimerFactory::startRepeating(
    std::chrono::milliseconds interval, std::function<void()> onFire)
{
    return std::make_unique<QtRepeatingTimer>(interval, std::move(onFire));
}
