#pragma once

// The opacity the HUD is drawn at for the stored setting. The preferences' slider writes 0.45 to
// 1; a value edited into the settings file outside that range is brought back into it, so the
// HUD can neither vanish nor be asked for more than full opacity, and one that is not finite
// gives the default.
class HUDOpacity {
public:
    HUDOpacity() = delete;

    static constexpr double minimum = 0.45;
    static constexpr double maximum = 1.0;
    static constexpr double fallback = 0.92;

    static double effective(double stored);
};
