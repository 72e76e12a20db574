#pragma once

#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "engine/AlertKind.h"
#include "engine/TriggeredAlert.h"
#include "models/AlertRuleConfig.h"
#include "models/CPUMetrics.h"
#include "models/DiskMetrics.h"
#include "models/MemoryMetrics.h"
#include "models/ProcessSnapshot.h"
#include "models/ThermalMetrics.h"
#include "models/Timestamp.h"

class InstalledCopy;
class NotificationCenter;

// Turns readings that stay beyond their thresholds into notifications: five rules, each firing
// once its breach has lasted long enough and again only after its cooldown. Notifications go out
// only from an installed copy that has its identity. Main thread only; the state is never stored.
class AlertEngine {
public:
    // Both must outlive the engine.
    AlertEngine(NotificationCenter& notifications, const InstalledCopy& installedCopy);

    // A rule that fired: its kind and the identifier its notification is posted under.
    struct Firing {
        AlertKind kind = AlertKind::highCPU;
        QString id;
    };

    // A round of the alerts is these two steps, one after the other.
    // The rules' judgement on the current readings: each breach and cooldown moves on, and the
    // rules that fire now come back in rule order.
    std::vector<Firing> checkRules(const CPUMetrics& cpu, const MemoryMetrics& memory,
        const ThermalMetrics& thermal, const DiskMetrics& disk, const AlertRuleConfig& rules, Timestamp now);

    // The alerts of `firings` with their texts, written from the readings that fired them, in
    // the order given; posted unless the rules' mute switch is on and
    // `isLowPowerOrPresentationMuted`. Muted alerts still count for their cooldowns.
    std::vector<TriggeredAlert> postAlerts(const std::vector<Firing>& firings, const CPUMetrics& cpu,
        const MemoryMetrics& memory, const ThermalMetrics& thermal, const DiskMetrics& disk,
        const std::optional<ProcessSnapshot>& topCPUProcess,
        const std::optional<ProcessSnapshot>& topMemProcess, const AlertRuleConfig& rules, Timestamp now,
        bool isLowPowerOrPresentationMuted);

    // The texts of these kinds name the top process: by processor share, or by memory for the
    // memory pressure.
    static bool namesTopProcess(AlertKind kind);
    // ... by its processor share, which is measured between two scans.
    static bool namesTopProcessByShare(AlertKind kind);

    // When the current breach of `kind` began; nothing while it is not in breach.
    std::optional<Timestamp> breachStart(AlertKind kind) const;

    // Asks for leave to notify, from an installed copy with its identity only.
    void requestNotificationPermissionIfBundled();

    // Posts the fixed test notification, whatever the rules say; touches no rule's state.
    void sendTestNotification();

    // What a rule runs with for a held duration (seconds) or cooldown (minutes): the number as
    // held, at least 1. Nothing bounds what is held.
    static int64_t durationInForce(int64_t configuredSeconds);
    static int64_t cooldownMinutesInForce(int64_t configuredMinutes);

private:
    // The identifier of the alert when the breach of `kind` has lasted `requiredDuration` seconds
    // and `cooldown` seconds have passed since the kind last fired; nothing otherwise.
    std::optional<QString> checkSustainedBreach(
        AlertKind kind, double requiredDuration, double cooldown, Timestamp now);
    bool isRunningInsideAppBundle() const;
    void deliver(const TriggeredAlert& alert);

    NotificationCenter& m_notifications;
    const InstalledCopy& m_installedCopy;
    std::map<AlertKind, Timestamp> m_breachStartTimes;
    std::map<AlertKind, Timestamp> m_lastFiredTimes;
};
