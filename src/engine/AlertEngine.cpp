/*
 * Judges the current readings against the alert rules and turns the breaches that last into
 * notification texts. Control runs in two steps: checkRules updates the breach and cooldown times
 * and returns what fires, and postAlerts then writes and posts the texts from the same readings.
 * Two maps keyed by alert kind carry the state from one round to the next: when the running breach
 * began and when the kind last fired. The cooldown starts in the first step, so it does not depend
 * on whether a notification is posted. Every post passes one check for an installed copy with an
 * identifier.
 */
#include "engine/AlertEngine.h"

#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "models/MemoryPressureLevel.h"
#include "models/MetricFormatter.h"
#include "models/NumberText.h"
#include "platform/InstalledCopy.h"
#include "platform/NotificationCenter.h"

namespace {

// Memory and disk breaches have fixed durations; the other three rules take theirs from the
// configuration.
constexpr double memoryDurationSeconds = 10;
constexpr double diskDurationSeconds = 5;
// Half an hour at least between disk alerts: a configured 5 minutes (300 s) is raised to 1800 s,
// while 60 minutes (3600 s) stays.
constexpr double diskMinimumCooldownSeconds = 1800;
constexpr double bytesPerDecimalGigabyte = 1'000'000'000.0;

// A stored cooldown is not bounded. One whose seconds do not fit 64 bits saturates there: it
// already means "not again in this machine's lifetime", and the product must not overflow.
double cooldownSeconds(int64_t cooldownMinutes)
{
    constexpr int64_t secondsPerMinute = 60;
    const int64_t minutes = AlertEngine::cooldownMinutesInForce(cooldownMinutes);
    // Dividing the limit instead of multiplying the minutes tests for overflow without causing it.
    // Ordinary values pass: 5 minutes give 300 s, and 0 is first raised to 1 minute, so 60 s.
    if (minutes > std::numeric_limits<int64_t>::max() / secondsPerMinute)
        return static_cast<double>(std::numeric_limits<int64_t>::max());
    return static_cast<double>(minutes * secondsPerMinute);
}

double durationSeconds(int64_t configured)
{
    return static_cast<double>(AlertEngine::durationInForce(configured));
}

// A threshold that is not a finite number (only a hand-edited setting can hold one) would make
// its rule fire on every reading or never; it turns the rule off instead.
bool atOrAbove(double reading, double threshold)
{
    // Reaching the threshold counts as a breach. A NaN reading compares false and so does not.
    return std::isfinite(threshold) && reading >= threshold;
}

double availableGigabytes(const DiskVolumeInfo& volume)
{
    return static_cast<double>(volume.availableBytes) / bytesPerDecimalGigabyte;
}

QString percentText(double value)
{
    return NumberText::fixed(value, 0) + u'%';
}

// The integer part in decimal, also for a value beyond the 64-bit range.
QString integerPart(double value)
{
    const double truncated = std::trunc(value);
    constexpr double limit = 9'223'372'036'854'775'808.0; // 2^63
    // The upper bound is exclusive because 2^63 does not fit in int64_t, while -2^63 does;
    // converting a value out of range would be undefined. NaN fails the comparisons and takes the
    // other path. 20.9 gives "20".
    if (truncated >= -limit && truncated < limit)
        return NumberText::integer(static_cast<int64_t>(truncated));
    return NumberText::fixed(truncated, 0);
}

// Whole seconds are enough to keep identifiers of one kind apart within an engine's lifetime, as
// its cooldown is at least 60 s.
QString identifier(AlertKind kind, Timestamp now)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return rawValue(kind) + u'-' + NumberText::integer(seconds);
}

} // namespace

AlertEngine::AlertEngine(NotificationCenter& notifications, const InstalledCopy& installedCopy)
    : m_notifications(notifications)
    , m_installedCopy(installedCopy)
{
}

// Zero and negative settings become 1, so a breach seen for the first time, with 0 s elapsed,
// cannot fire at once.
int64_t AlertEngine::durationInForce(int64_t configuredSeconds)
{
    return std::max<int64_t>(configuredSeconds, 1);
}

int64_t AlertEngine::cooldownMinutesInForce(int64_t configuredMinutes)
{
    return std::max<int64_t>(configuredMinutes, 1);
}

std::vector<AlertEngine::Firing> AlertEngine::checkRules(const CPUMetrics& cpu, const MemoryMetrics& memory,
    const ThermalMetrics& thermal, const DiskMetrics& disk, const AlertRuleConfig& rules, Timestamp now)
{
    std::vector<Firing> firings;
    const double cooldown = cooldownSeconds(rules.cooldownMinutes);
    // A reading without a breach forgets the start time, so the duration has to be met again
    // without a break. The last firing time is kept, so a short recovery does not shorten the
    // cooldown.
    const auto judge = [&](AlertKind kind, bool breaching, double duration, double kindCooldown) {
        if (!breaching) {
            m_breachStartTimes.erase(kind);
            return;
        }
        if (auto id = checkSustainedBreach(kind, duration, kindCooldown, now))
            firings.push_back({kind, std::move(*id)});
    };

    // A rule switched off counts as not breaching, which drops its start time; switched on again,
    // it begins from zero.
    judge(AlertKind::highCPU, rules.cpuAlertEnabled && atOrAbove(cpu.totalUsage, rules.cpuThresholdPercent),
        durationSeconds(rules.cpuDurationSeconds), cooldown);

    const std::optional<double> celsius = thermal.primaryCelsius;
    // No primary temperature in this round ends the breach just as a cool reading does; the
    // optional is tested before it is read. The fan rule below treats a missing fan the same way.
    judge(AlertKind::highTemperature,
        rules.tempAlertEnabled && celsius && atOrAbove(*celsius, rules.tempThresholdCelsius),
        durationSeconds(rules.tempDurationSeconds), cooldown);

    const std::optional<FanReading> fan = thermal.primaryFan();
    judge(AlertKind::highFanSpeed,
        rules.fanAlertEnabled && fan && atOrAbove(fan->speedPercent(), rules.fanThresholdPercent),
        durationSeconds(rules.fanDurationSeconds), cooldown);

    // Critical pressure counts whatever the warning switch says. With that switch on, moving
    // between warning and critical continues the same breach.
    const bool critical = memory.pressureLevel == MemoryPressureLevel::critical;
    const bool warning = memory.pressureLevel == MemoryPressureLevel::warning;
    judge(AlertKind::memoryPressure,
        rules.memoryPressureAlertEnabled && (critical || (warning && rules.alertOnMemoryWarning)),
        memoryDurationSeconds, cooldown);

    // With the rule off or no volume to look at, a disk breach that had begun is kept.
    if (const std::optional<DiskVolumeInfo> root = disk.rootVolume(); rules.diskAlertEnabled && root) {
        const double threshold = rules.diskLowGBThreshold;
        // The comparison is reversed here: a breach is strictly less space than the threshold. Its
        // finiteness is tested separately, since an infinite threshold would otherwise be breached
        // by every volume.
        judge(AlertKind::lowDiskSpace, std::isfinite(threshold) && availableGigabytes(*root) < threshold,
            diskDurationSeconds, std::max(cooldown, diskMinimumCooldownSeconds));
    }
    return firings;
}

std::vector<TriggeredAlert> AlertEngine::postAlerts(const std::vector<Firing>& firings, const CPUMetrics& cpu,
    const MemoryMetrics& memory, const ThermalMetrics& thermal, const DiskMetrics& disk,
    const std::optional<ProcessSnapshot>& topCPUProcess, const std::optional<ProcessSnapshot>& topMemProcess,
    const AlertRuleConfig& rules, Timestamp now, bool isLowPowerOrPresentationMuted)
{
    std::vector<TriggeredAlert> alerts;
    alerts.reserve(firings.size());
    // The texts are filled in from the arguments, not from the firing, which carries just the kind
    // and the identifier. The readings must therefore be those given to checkRules; the value_or
    // defaults only keep a mismatch from reading an empty optional.
    for (const Firing& firing : firings) {
        QString title;
        QString body;
        switch (firing.kind) {
        case AlertKind::highCPU:
            title = QStringLiteral("CPU 持续高负载 (") + percentText(cpu.totalUsage) + u')';
            body = topCPUProcess ? QStringLiteral("主要占用：") + topCPUProcess->name + QStringLiteral(" (")
                    + percentText(topCPUProcess->cpuPercent) + u')'
                                 : QStringLiteral("处理器持续处于高负载状态。");
            break;
        case AlertKind::highTemperature:
            title = QStringLiteral("芯片温度过高 (")
                + NumberText::fixed(thermal.primaryCelsius.value_or(0), 0) + QStringLiteral("°C)");
            body = topCPUProcess ? QStringLiteral("当前高负载进程：") + topCPUProcess->name
                                 : QStringLiteral("SoC 持续高温，请注意散热或排查异常进程。");
            break;
        case AlertKind::highFanSpeed: {
            const FanReading fan = thermal.primaryFan().value_or(FanReading {});
            // Written as a comparison so that a NaN speed, like a negative one, is shown as 0.
            const double rpm = fan.currentRPM > 0 ? fan.currentRPM : 0;
            title = QStringLiteral("风扇持续高转速 (") + NumberText::fixed(rpm, 0) + QStringLiteral(" RPM)");
            body = QStringLiteral("散热风扇转速已达上限 ")
                + NumberText::integer(std::llround(fan.speedPercent())) + u'%';
            if (topCPUProcess)
                body += QStringLiteral(" · 主要占用：") + topCPUProcess->name;
            break;
        }
        case AlertKind::memoryPressure:
            title = QStringLiteral("内存压力")
                + (memory.pressureLevel == MemoryPressureLevel::critical ? QStringLiteral("严重")
                                                                         : QStringLiteral("偏高"))
                + QStringLiteral(" (Swap ") + MetricFormatter::bytes(memory.swapUsedBytes) + u')';
            body = topMemProcess ? QStringLiteral("内存占用最高：") + topMemProcess->name
                    + QStringLiteral(" (") + MetricFormatter::bytes(topMemProcess->memoryBytes) + u')'
                                 : QStringLiteral("建议关闭部分高内存应用以避免系统卡顿。");
            break;
        case AlertKind::lowDiskSpace: {
            const DiskVolumeInfo root = disk.rootVolume().value_or(DiskVolumeInfo {});
            title = QStringLiteral("磁盘可用空间不足 (") + NumberText::fixed(availableGigabytes(root), 1)
                + QStringLiteral(" GB)");
            // The threshold is shown without its fraction: 20.5 appears as 20, though the rule
            // compares with 20.5.
            body = QStringLiteral("主磁盘 “") + root.name + QStringLiteral("” 剩余空间低于 ")
                + integerPart(rules.diskLowGBThreshold) + QStringLiteral(" GB，可能影响 Swap 与系统性能。");
            break;
        }
        }
        alerts.push_back({firing.id, firing.kind, title, body, now});
    }

    // Muting skips the posting alone: the caller still gets the alerts, and checkRules has already
    // started their cooldowns.
    if (rules.muteWhenLowPowerOrPresentation && isLowPowerOrPresentationMuted)
        return alerts;
    for (const TriggeredAlert& alert : alerts)
        deliver(alert);
    return alerts;
}

// Must agree with the texts in postAlerts, where the disk alert names the volume and no process.
bool AlertEngine::namesTopProcess(AlertKind kind)
{
    return kind != AlertKind::lowDiskSpace;
}

bool AlertEngine::namesTopProcessByShare(AlertKind kind)
{
    // The memory text takes its process from topMemProcess; the others that name one use
    // topCPUProcess.
    return namesTopProcess(kind) && kind != AlertKind::memoryPressure;
}

std::optional<Timestamp> AlertEngine::breachStart(AlertKind kind) const
{
    const auto start = m_breachStartTimes.find(kind);
    return start == m_breachStartTimes.end() ? std::nullopt : std::optional(start->second);
}

void AlertEngine::requestNotificationPermissionIfBundled()
{
    if (isRunningInsideAppBundle())
        m_notifications.requestAuthorization();
}

void AlertEngine::sendTestNotification()
{
    // A fresh UUID gives each test its own identifier. The kind is just a filler, since deliver
    // passes on the identifier, title and body.
    deliver({QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces),
        AlertKind::highTemperature, QStringLiteral("Mireval 告警测试"),
        QStringLiteral("通知通道运行正常。当系统持续过热或高负载时，你将收到类似提醒。"),
        std::chrono::system_clock::now()});
}

// Called while the kind is in breach. With a duration of 10 s and a cooldown of 300 s, a breach
// read at 0, 5 and 10 s fires at 10 s and, if it lasts, again at the first reading from 310 s on.
std::optional<QString> AlertEngine::checkSustainedBreach(
    AlertKind kind, double requiredDuration, double cooldown, Timestamp now)
{
    // try_emplace leaves an existing start time alone, so the elapsed time runs from the first
    // breaching reading.
    const Timestamp start = m_breachStartTimes.try_emplace(kind, now).first->second;
    if (std::chrono::duration<double>(now - start).count() < requiredDuration)
        return std::nullopt;
    // A kind that has not fired yet has no entry and skips the cooldown. When the cooldown blocks
    // a firing, the start time stays, so the alert comes as soon as the cooldown is over if the
    // breach persists.
    if (const auto last = m_lastFiredTimes.find(kind); last != m_lastFiredTimes.end()
        && std::chrono::duration<double>(now - last->second).count() < cooldown)
        return std::nullopt;
    // Recorded on a firing alone; doing so on blocked rounds would push the cooldown ahead without
    // end.
    m_lastFiredTimes[kind] = now;
    return identifier(kind, now);
}

bool AlertEngine::isRunningInsideAppBundle() const
{
    return m_installedCopy.isInstalled() && m_installedCopy.hasIdentifier();
}

void AlertEngine::deliver(const TriggeredAlert& alert)
{
    // Outside an installed copy the alert is dropped silently, while postAlerts still returns it
    // to its caller.
    if (!isRunningInsideAppBundle())
        return;
    m_notifications.post(alert.id, alert.title, alert.body);
}
