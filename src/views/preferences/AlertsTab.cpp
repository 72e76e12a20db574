/*
 * Builds the alerts page from two cards whose controls edit single fields of one AlertRuleConfig
 * record. A user's change goes through write(), which replaces the whole record in the settings;
 * their changed signal is connected to refresh(), and the closures given to follow() copy the held
 * values back into the widgets. Rules with a threshold are described by ThresholdRule tables, so
 * one builder, thresholdBlock(), serves the processor, temperature and fan rules through pointers
 * to members. What a control displays can differ from the raw field, since sliders clamp and
 * steppers show the value the engine reports as in force.
 */
#include "views/preferences/AlertsTab.h"

#include "engine/AlertEngine.h"
#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/NumberText.h"
#include "views/preferences/PrefsPillButton.h"
#include "views/preferences/PrefsRowDivider.h"
#include "views/preferences/PrefsSectionCard.h"
#include "views/preferences/PrefsSlider.h"
#include "views/preferences/PrefsStepper.h"
#include "views/preferences/PrefsText.h"
#include "views/preferences/PrefsToggleRow.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QVBoxLayout* column(QWidget* holder, int spacing)
{
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The whole part of a held number in decimal; "--" for one that has none in 64 bits (not finite,
// or too far out to be a setting anyone meant).
QString wholeNumberText(double value)
{
    constexpr double limit = 9'223'372'036'854'775'808.0; // 2^63
    const double whole = std::trunc(value);
    // Written as a negated test so that NaN, which fails both comparisons, also gets the dashes.
    // The upper bound is exclusive because 2^63 does not fit in int64_t while -2^63 does, and
    // casting a double outside that range is undefined. A value of 85.9 comes out as 85.
    if (!(whole >= -limit && whole < limit))
        return QStringLiteral("--");
    return NumberText::integer(static_cast<int64_t>(whole));
}

} // namespace

AlertsTab::AlertsTab(MetricsStore& store, QWidget* parent)
    : PrefsTabPage(parent)
    , m_store(store)
    , m_settings(store.settings())
{
    stack().addWidget(rulesCard());
    stack().addWidget(quietCard());
    connect(&m_settings, &AppSettings::changed, this, &PrefsTabPage::refresh);
}

// The rule is a function-local static, so the reference stays valid for the rest of the run; the
// refresh closure in thresholdBlock() depends on that. The numbers are the slider's range, 60 to
// 99, followed by the stepper's range in seconds, 5 to 120.
const AlertsTab::ThresholdRule& AlertsTab::cpuRule()
{
    static const ThresholdRule rule {QStringLiteral("CPU 持续高负载告警"),
        QStringLiteral("总负载持续超限时推送提醒并附带 Top 1 进程"), QStringLiteral("%"), PastelTone::blue,
        60, 99, 5, 120, &AlertRuleConfig::cpuAlertEnabled, &AlertRuleConfig::cpuThresholdPercent,
        &AlertRuleConfig::cpuDurationSeconds};
    return rule;
}

// The threshold runs from 70 to 105 and the duration from 5 to 60 seconds. The unit is fixed at
// °C: the held number is displayed and written back without conversion, whatever temperature unit
// is chosen for display.
const AlertsTab::ThresholdRule& AlertsTab::temperatureRule()
{
    static const ThresholdRule rule {QStringLiteral("SoC 芯片高温告警"),
        QStringLiteral("核心温度持续过高时预警散热与降频风险"), QStringLiteral("°C"), PastelTone::red, 70,
        105, 5, 60, &AlertRuleConfig::tempAlertEnabled, &AlertRuleConfig::tempThresholdCelsius,
        &AlertRuleConfig::tempDurationSeconds};
    return rule;
}

const AlertsTab::ThresholdRule& AlertsTab::fanRule()
{
    static const ThresholdRule rule {QStringLiteral("散热风扇高转速告警"),
        QStringLiteral("风扇持续高速运转时发出提醒（无风扇机型自动忽略）"), QStringLiteral("%"),
        PastelTone::blue, 60, 99, 5, 120, &AlertRuleConfig::fanAlertEnabled,
        &AlertRuleConfig::fanThresholdPercent, &AlertRuleConfig::fanDurationSeconds};
    return rule;
}

int AlertsTab::thresholdPosition(const ThresholdRule& rule, double threshold)
{
    // Not a number gives the low end: no slider position stands for it.
    if (std::isnan(threshold))
        return rule.firstThreshold;
    // Clamping happens in double, before the cast, so a huge or infinite threshold ends at a limit
    // instead of overflowing int. With the processor rule 84.9 gives 84, 150 gives 99 and 12 gives
    // 60.
    return static_cast<int>(
        std::clamp(std::trunc(threshold), double(rule.firstThreshold), double(rule.lastThreshold)));
}

QString AlertsTab::thresholdText(const ThresholdRule& rule, double threshold)
{
    return QStringLiteral("≥ ") + wholeNumberText(threshold) + rule.unit;
}

QString AlertsTab::durationText(int64_t seconds)
{
    return QStringLiteral("持续 ") + NumberText::integer(seconds) + QStringLiteral("s");
}

QString AlertsTab::cooldownText(int64_t minutes)
{
    return NumberText::integer(minutes) + QStringLiteral(" 分钟");
}

QString AlertsTab::diskSubtitle(double gigabytes)
{
    return QStringLiteral("主盘可用容量低于 ") + wholeNumberText(gigabytes)
        + QStringLiteral(" GB 时发出提醒");
}

// T is deduced from both arguments and must agree, which is why callers cast a slider's int to
// double and a stepper's int to int64_t. The record is read afresh for each write, so the other
// fields keep their latest values.
template<typename T> void AlertsTab::write(T AlertRuleConfig::*field, T value)
{
    AlertRuleConfig rules = m_settings.alertRules();
    rules.*field = value;
    m_settings.setAlertRules(rules);
}

QWidget* AlertsTab::toggleRow(const QString& title, const QString& subtitle, bool AlertRuleConfig::*field)
{
    auto* row = new PrefsToggleRow(title, subtitle, m_settings.alertRules().*field);
    // The member pointer is captured by value, and the rules are looked up again at each call, so
    // neither closure holds on to an old copy of the record.
    connect(row, &PrefsToggleRow::toggled, this, [this, field](bool on) { write(field, on); });
    follow(row, [this, row, field] { row->setOn(m_settings.alertRules().*field); });
    return row;
}

QWidget* AlertsTab::thresholdBlock(const ThresholdRule& rule)
{
    auto* block = new QWidget;
    QVBoxLayout* layout = column(block, 8);
    layout->addWidget(toggleRow(rule.title, rule.subtitle, rule.enabled));

    // The pill, slider and stepper share one holder so that a single setVisible() hides them while
    // the rule is off. The switch stays outside it, or a disabled rule could not be turned on
    // again.
    auto* controls = new QWidget;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(10);
    auto* pill = new PastelPill(QString(), rule.tone, std::nullopt, 11, QFont::DemiBold);
    row->addWidget(pill);
    auto* slider = new PrefsSlider(rule.firstThreshold, rule.lastThreshold, rule.tone);
    slider->setAccessibleName(rule.title);
    connect(slider, &PrefsSlider::moved, this,
        [this, field = rule.threshold](int position) { write(field, static_cast<double>(position)); });
    row->addWidget(slider, 1);
    auto* stepper = new PrefsStepper(rule.firstDuration, rule.lastDuration, durationStep,
        &AlertsTab::durationText, KestroTheme::roundedDigits(11, QFont::Medium));
    stepper->setAccessibleName(rule.title);
    connect(stepper, &PrefsStepper::stepped, this,
        [this, field = rule.duration](int seconds) { write(field, static_cast<int64_t>(seconds)); });
    row->addWidget(stepper);
    layout->addWidget(controls);
    // The rule is captured by reference, so it must outlive the tab. The static rules do; a
    // temporary passed to this method would leave the closure dangling.
    follow(controls, [this, &rule, controls, pill, slider, stepper] {
        const AlertRuleConfig& rules = m_settings.alertRules();
        controls->setVisible(rules.*rule.enabled);
        pill->setText(thresholdText(rule, rules.*rule.threshold));
        // The pill and the slider may disagree on purpose: a held processor threshold of 120 reads
        // "≥ 120%" while the slider rests at 99. Positioning the slider this way does not itself
        // write 99 into the settings here; the field is written from its moved signal.
        slider->setPosition(thresholdPosition(rule, rules.*rule.threshold));
        // Shows the duration the engine works with, which need not equal the stored field.
        stepper->setValue(AlertEngine::durationInForce(rules.*rule.duration));
    });
    return block;
}

QWidget* AlertsTab::rulesCard()
{
    auto* card = new PrefsSectionCard(QStringLiteral("硬件异常阈值规则"),
        QStringLiteral("exclamationmark.triangle.fill"), PastelTone::orange);
    card->content().setSpacing(12);
    card->content().addWidget(thresholdBlock(cpuRule()));
    card->content().addWidget(new PrefsRowDivider);
    // Temperature and fan sit in a column of their own, spaced by 8 where the card uses 12.
    auto* thermal = new QWidget;
    QVBoxLayout* thermalLayout = column(thermal, 8);
    thermalLayout->addWidget(thresholdBlock(temperatureRule()));
    thermalLayout->addWidget(new PrefsRowDivider);
    thermalLayout->addWidget(thresholdBlock(fanRule()));
    card->content().addWidget(thermal);
    card->content().addWidget(new PrefsRowDivider);
    card->content().addWidget(toggleRow(QStringLiteral("内存压力严重时告警"),
        QStringLiteral("系统内核内存压力进入红色警戒状态时立即提示"),
        &AlertRuleConfig::memoryPressureAlertEnabled));
    card->content().addWidget(new PrefsRowDivider);
    // Built by hand instead of with toggleRow() because the subtitle quotes the threshold and has
    // to be renewed along with the switch. The page displays that threshold but has no control for
    // changing it.
    auto* disk = new PrefsToggleRow(QStringLiteral("主磁盘可用空间不足告警"),
        diskSubtitle(m_settings.alertRules().diskLowGBThreshold), m_settings.alertRules().diskAlertEnabled);
    connect(disk, &PrefsToggleRow::toggled, this,
        [this](bool on) { write(&AlertRuleConfig::diskAlertEnabled, on); });
    follow(disk, [this, disk] {
        disk->setOn(m_settings.alertRules().diskAlertEnabled);
        disk->setSubtitle(diskSubtitle(m_settings.alertRules().diskLowGBThreshold));
    });
    card->content().addWidget(disk);
    return card;
}

QWidget* AlertsTab::quietCard()
{
    auto* card = new PrefsSectionCard(
        QStringLiteral("防打扰与通知测试"), QStringLiteral("moon.stars.fill"), PastelTone::purple);
    card->content().setSpacing(12);

    auto* cooldown = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new PrefsText(QStringLiteral("同类告警冷却期"),
        KestroTheme::roundedFont(12.5, QFont::Medium), &KestroTheme::textPrimary));
    texts->addWidget(new PrefsText(QStringLiteral("冷却期内同一告警仅菜单栏变色，不重复弹出系统横幅"),
        KestroTheme::roundedFont(10.5, QFont::Normal), &KestroTheme::textSecondary));
    cooldown->addLayout(texts, 1);
    auto* stepper = new PrefsStepper(firstCooldown, lastCooldown, 1, &AlertsTab::cooldownText,
        KestroTheme::roundedDigits(11.5, QFont::Medium));
    stepper->setAccessibleName(QStringLiteral("同类告警冷却期"));
    connect(stepper, &PrefsStepper::stepped, this,
        [this](int minutes) { write(&AlertRuleConfig::cooldownMinutes, static_cast<int64_t>(minutes)); });
    follow(stepper, [this, stepper] {
        // As with the durations, the stepper gets the cooldown in force, not the raw field; the
        // user can step it from 1 to 60 minutes.
        stepper->setValue(AlertEngine::cooldownMinutesInForce(m_settings.alertRules().cooldownMinutes));
    });
    cooldown->addWidget(stepper);
    card->content().addLayout(cooldown);
    card->content().addWidget(new PrefsRowDivider);
    card->content().addWidget(toggleRow(QStringLiteral("低电量 / 演示专注模式自动静音横幅"),
        QStringLiteral("仅保留顶部菜单栏柔色变色提示，不打断工作流"),
        &AlertRuleConfig::muteWhenLowPowerOrPresentation));
    card->content().addWidget(new PrefsRowDivider);

    auto* test = new QHBoxLayout;
    test->addWidget(new PrefsText(QStringLiteral("验证系统通知权限与横幅样式"),
        KestroTheme::roundedFont(11.5, QFont::Normal), &KestroTheme::textSecondary, PrefsText::Lines::one));
    test->addStretch(1);
    // testButton() dereferences this pointer, so the constructor has to build this card before
    // anyone asks for the button.
    m_testButton = new PrefsPillButton(QStringLiteral("发送测试通知"), PastelTone::orange,
        QStringLiteral("paperplane.fill"), 11.5, QFont::DemiBold);
    connect(m_testButton, &QAbstractButton::clicked, this,
        [this] { m_store.alertEngine().sendTestNotification(); });
    test->addWidget(m_testButton);
    card->content().addLayout(test);
    return card;
}
