#pragma once

// The system's power-saving mode.
class PowerProfile {
public:
    virtual ~PowerProfile() = default;

    // True while the system runs in its power-saving mode. Answers from what was last heard
    // from the system, so it never blocks.
    virtual bool isLowPowerModeEnabled() const = 0;
};
