#pragma once

#include "platform/PowerProfile.h"

// The power-saving mode as the test sets it.
class FakePowerProfile final : public PowerProfile {
public:
    bool isLowPowerModeEnabled() const override { return lowPowerMode; }

    bool lowPowerMode = false;
};
