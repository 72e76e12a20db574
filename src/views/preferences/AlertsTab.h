#pragma once

#include <QString>

#include "models/AlertRuleConfig.h"
#include "views/preferences/PrefsTabPage.h"
#include "views/theme/PastelTone.h"

class AppSettings;
class MetricsStore;
class PrefsPillButton;

// The alerts tab: the processor, temperature and fan rules (switch, threshold, duration), the
// memory-pressure and low-disk switches, the cooldown, the mute switch and the test notification.
// Every control writes its field of the alert rules at once. Main thread only.
class AlertsTab final : public PrefsTabPage {
    Q_OBJECT

public:
    // `store` must outlive the tab.
    explicit AlertsTab(MetricsStore& store, QWidget* parent = nullptr);

    // One threshold rule: its texts, tone, ranges and the fields it edits.
    struct ThresholdRule {
        QString title;
        QString subtitle;
        QString unit;
        PastelTone tone;
        int firstThreshold;
        int lastThreshold;
        int firstDuration;
        int lastDuration;
        bool AlertRuleConfig::*enabled;
        double AlertRuleConfig::*threshold;
        int64_t AlertRuleConfig::*duration;
    };
    static const ThresholdRule& cpuRule();
    static const ThresholdRule& temperatureRule();
    static const ThresholdRule& fanRule();
    static constexpr int durationStep = 5;
    static constexpr int firstCooldown = 1;
    static constexpr int lastCooldown = 60;

    // The slider's position for a held threshold: its whole part, brought into the rule's range.
    static int thresholdPosition(const ThresholdRule& rule, double threshold);
    // "≥ 85%": the whole part of the threshold the engine compares with, also one beyond the
    // slider's range; "≥ --%" for one that is not a number (which turns the rule off).
    static QString thresholdText(const ThresholdRule& rule, double threshold);
    // "持续 30s" and "5 分钟": the figures are the ones the engine runs with.
    static QString durationText(int64_t seconds);
    static QString cooldownText(int64_t minutes);
    // "主盘可用容量低于 15 GB 时发出提醒".
    static QString diskSubtitle(double gigabytes);

    PrefsPillButton& testButton() const { return *m_testButton; }

private:
    QWidget* rulesCard();
    QWidget* quietCard();
    QWidget* thresholdBlock(const ThresholdRule& rule);
    QWidget* toggleRow(const QString& title, const QString& subtitle, bool AlertRuleConfig::*field);
    // Writes one field of the rules: the whole record is assigned, as every control does.
    template<typename T> void write(T AlertRuleConfig::*field, T value);

    MetricsStore& m_store;
    AppSettings& m_settings;
    PrefsPillButton* m_testButton = nullptr;
};
