#pragma once

#include "platform/DesktopPanels.h"

// The other programs' dock windows as the test sets them.
class FakeDesktopPanels final : public DesktopPanels {
public:
    std::vector<QRect> otherDocks() const override { return docks; }

    std::vector<QRect> docks;
};
