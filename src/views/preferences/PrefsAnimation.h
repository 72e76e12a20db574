#pragma once

#include <QEasingCurve>

#include <functional>
#include <optional>

// The animation a change of the preferences' controls runs in. A control's action runs inside
// run(); every selection a control changes while it runs (through the settings it writes) moves
// to its new look over that duration on the ease-in-out curve. Changes made elsewhere, such as
// from the status menu, show at once. Main thread only.
class PrefsAnimation {
public:
    PrefsAnimation() = delete;

    static constexpr int chipMs = 140;
    static constexpr int optionCardMs = 150;
    static constexpr int tabMs = 150;
    static constexpr int resetMs = 180;

    static void run(int durationMs, const std::function<void()>& action);
    // The duration of the run() in progress, if any.
    static std::optional<int> currentDurationMs();
    // Slow at both ends, as the design's ease-in-out.
    static QEasingCurve easeInOut();
};
