/*
 * Builds a page of two settings cards and a closing note, and converts between stored values and
 * what the controls show. A control writes its setting to AppSettings directly; the change signals
 * then call refresh(), and the closures handed to follow() copy the stored values back into the
 * widgets. The settings and the store are thus the source, and the widgets only mirror them. The
 * HUD opacity passes through three static conversions: to a slider position, back to an opacity,
 * and to a percentage.
 */
#include "views/preferences/PerformanceTab.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/NumberText.h"
#include "views/hud/HUDOpacity.h"
#include "views/preferences/PreferencesView.h"
#include "views/preferences/PrefsRowDivider.h"
#include "views/preferences/PrefsSectionCard.h"
#include "views/preferences/PrefsSlider.h"
#include "views/preferences/PrefsText.h"
#include "views/preferences/PrefsToggleRow.h"
#include "views/preferences/SamplingNote.h"
#include "views/preferences/SelectableChip.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"
#include "views/theme/SymbolImage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

PrefsText* rowLabel(const QString& label)
{
    return new PrefsText(label, KestroTheme::roundedFont(12.5, QFont::Medium), &KestroTheme::textPrimary,
        PrefsText::Lines::one);
}

} // namespace

PerformanceTab::PerformanceTab(PreferencesView& view, MetricsStore& store, QWidget* parent)
    : PrefsTabPage(parent)
    , m_view(view)
    , m_store(store)
    , m_settings(store.settings())
{
    // The cards set m_intervalPill, m_hudSlider and m_hudPill, which the public accessors
    // dereference without a null test, so both are built here and not on demand.
    stack().addWidget(samplingCard());
    stack().addWidget(hudCard());
    stack().addWidget(note());
    connect(&m_settings, &AppSettings::changed, this, &PrefsTabPage::refresh);
    // The interval in effect can change while the settings stay the same, for instance when
    // throttling sets in, so the store's signal is needed as well.
    connect(&m_store, &MetricsStore::effectiveIntervalSecondsChanged, this, &PrefsTabPage::refresh);
}

QString PerformanceTab::intervalChipLabel(RefreshIntervalPreset preset)
{
    // There is no default label, so a compiler that checks enum switches can point out a new
    // preset. powerSaver leaves the switch for the last return, which also covers a value outside
    // the enum.
    switch (preset) {
    case RefreshIntervalPreset::fast:
        return QStringLiteral("0.5s 极速");
    case RefreshIntervalPreset::standard:
        return QStringLiteral("1.0s 标准");
    case RefreshIntervalPreset::balanced:
        return QStringLiteral("2.0s 均衡");
    case RefreshIntervalPreset::powerSaver:
        break;
    }
    return QStringLiteral("5.0s 省电");
}

QString PerformanceTab::effectiveIntervalText(double seconds)
{
    return QStringLiteral("当前生效：每 ") + NumberText::fixed(seconds, 1) + QStringLiteral("s");
}

int PerformanceTab::hudOpacityPosition(double opacity)
{
    // Rounding to the nearest stop absorbs floating-point error and places values between stops:
    // an effective 0.92 gives 18.4 and so position 18, while hudOpacityText() still shows 92%.
    return static_cast<int>(std::lround(HUDOpacity::effective(opacity) * 20));
}

double PerformanceTab::hudOpacityAt(int position)
{
    // Dividing by 20.0 keeps the fraction, so position 13 gives 0.65. A position outside the range
    // is pulled in first: 3 becomes 9 and gives 0.45.
    return std::clamp(position, firstOpacityPosition, lastOpacityPosition) / 20.0;
}

QString PerformanceTab::hudOpacityText(double opacity)
{
    // 0.55 × 100 is 55.00000000000001 and 0.29 × 100 28.999…; a hair's tolerance keeps each stop
    // on its own percentage.
    const double percent = std::trunc(HUDOpacity::effective(opacity) * 100 + 1e-9);
    return NumberText::integer(static_cast<int64_t>(percent)) + QStringLiteral("%");
}

QWidget* PerformanceTab::samplingCard()
{
    auto* card = new PrefsSectionCard(
        QStringLiteral("采样频率与省电调度"), QStringLiteral("bolt.fill"), PastelTone::green);
    card->content().setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(rowLabel(QStringLiteral("基础刷新间隔")));
    header->addStretch(1);
    m_intervalPill = new PastelPill(QString(), PastelTone::green, std::nullopt, 10.5, QFont::DemiBold);
    // The text comes from the store's effective interval, not from the chosen preset, so the pill
    // can differ from the selected chip.
    follow(m_intervalPill,
        [this] { m_intervalPill->setText(effectiveIntervalText(m_store.effectiveIntervalSeconds())); });
    header->addWidget(m_intervalPill);
    card->content().addLayout(header);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const RefreshIntervalPreset preset : allCases<RefreshIntervalPreset>()) {
        SelectableChip* chip = m_view.selectableChip(intervalChipLabel(preset), false, PastelTone::green,
            true, [this, preset] { m_settings.setRefreshInterval(preset); });
        // Each chip compares its own preset with the setting on a refresh, so choosing one also
        // clears the chip chosen before. The preset is captured by value because the closure
        // outlives the loop.
        follow(chip, [this, chip, preset] {
            chip->setSelected(rawValue(m_settings.refreshInterval()) == rawValue(preset));
        });
        chips->addWidget(chip);
    }
    card->content().addLayout(chips);
    card->content().addWidget(new PrefsRowDivider);
    auto* throttle = new PrefsToggleRow(QStringLiteral("电池 / 低电量模式自动降频"),
        QStringLiteral("使用电池且面板收起时自动拉长采样间隔，显著降低后台能耗"),
        m_settings.autoThrottleOnBattery());
    connect(throttle, &PrefsToggleRow::toggled, this,
        [this](bool on) { m_settings.setAutoThrottleOnBattery(on); });
    follow(throttle, [this, throttle] { throttle->setOn(m_settings.autoThrottleOnBattery()); });
    card->content().addWidget(throttle);
    return card;
}

QWidget* PerformanceTab::hudCard()
{
    auto* card = new PrefsSectionCard(
        QStringLiteral("置顶悬浮小窗 (Floating HUD)"), QStringLiteral("pin.fill"), PastelTone::purple);
    card->content().setSpacing(12);
    auto* opacity = new QHBoxLayout;
    opacity->setSpacing(12);
    opacity->addWidget(rowLabel(QStringLiteral("悬浮窗不透明度")));
    // These are the bounds hudOpacityAt() clamps to, so each stop of the slider writes an opacity
    // of its own.
    m_hudSlider = new PrefsSlider(firstOpacityPosition, lastOpacityPosition, PastelTone::purple);
    m_hudSlider->setAccessibleName(QStringLiteral("悬浮窗不透明度"));
    connect(m_hudSlider, &PrefsSlider::moved, this,
        [this](int position) { m_settings.setHudOpacity(hudOpacityAt(position)); });
    opacity->addWidget(m_hudSlider, 1);
    m_hudPill = new PastelPill(QString(), PastelTone::purple, std::nullopt, 11, QFont::DemiBold);
    opacity->addWidget(m_hudPill);
    // One closure serves both widgets, so the slider and the percentage are drawn from the same
    // setting. It stands after m_hudPill is created because it writes to that pill too.
    follow(m_hudSlider, [this] {
        m_hudSlider->setPosition(hudOpacityPosition(m_settings.hudOpacity()));
        m_hudPill->setText(hudOpacityText(m_settings.hudOpacity()));
    });
    card->content().addLayout(opacity);
    card->content().addWidget(new PrefsRowDivider);
    auto* clickThrough = new PrefsToggleRow(QStringLiteral("开启鼠标穿透模式"),
        QStringLiteral("防止剪辑视频或写代码时误点到置顶悬浮窗"), m_settings.hudClickThrough());
    connect(
        clickThrough, &PrefsToggleRow::toggled, this, [this](bool on) { m_settings.setHudClickThrough(on); });
    follow(clickThrough, [this, clickThrough] { clickThrough->setOn(m_settings.hudClickThrough()); });
    card->content().addWidget(clickThrough);
    return card;
}

QWidget* PerformanceTab::note()
{
    return new SamplingNote;
}
