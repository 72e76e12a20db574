#pragma once

#include <QString>

#include "models/RefreshIntervalPreset.h"
#include "views/preferences/PrefsTabPage.h"

class AppSettings;
class MetricsStore;
class PastelPill;
class PreferencesView;
class PrefsSlider;
class PrefsToggleRow;

// The performance tab: the sampling interval with the interval in effect, battery throttling, the
// HUD's opacity and click-through, and the note on how sampling is organised. Every control writes
// its setting at once. Main thread only.
class PerformanceTab final : public PrefsTabPage {
    Q_OBJECT

public:
    // `store` must outlive the tab; `view` makes the building blocks.
    PerformanceTab(PreferencesView& view, MetricsStore& store, QWidget* parent = nullptr);

    static QString intervalChipLabel(RefreshIntervalPreset preset);
    // "当前生效：每 4.0s".
    static QString effectiveIntervalText(double seconds);
    // The HUD opacity slider: 0.45 to 1 in steps of 0.05, positions 9 to 20.
    static constexpr int firstOpacityPosition = 9;
    static constexpr int lastOpacityPosition = 20;
    static int hudOpacityPosition(double opacity);
    static double hudOpacityAt(int position);
    // "92%": the opacity the HUD is drawn at, as a truncated percentage.
    static QString hudOpacityText(double opacity);

    const PastelPill& intervalPill() const { return *m_intervalPill; }
    PrefsSlider& hudOpacitySlider() const { return *m_hudSlider; }
    const PastelPill& hudOpacityPill() const { return *m_hudPill; }

private:
    QWidget* samplingCard();
    QWidget* hudCard();
    QWidget* note();

    PreferencesView& m_view;
    MetricsStore& m_store;
    AppSettings& m_settings;
    PastelPill* m_intervalPill = nullptr;
    PrefsSlider* m_hudSlider = nullptr;
    PastelPill* m_hudPill = nullptr;
};
