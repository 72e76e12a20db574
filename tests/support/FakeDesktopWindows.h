#pragma once

#include "platform/DesktopWindows.h"

#include <vector>

// Records which windows were asked onto every desktop or onto the current one; says whether a
// compositing manager runs as the test sets it.
class FakeDesktopWindows final : public DesktopWindows {
public:
    void showOnAllDesktops(quintptr windowId) override { allDesktops.push_back(windowId); }
    void moveToCurrentDesktop(quintptr windowId) override { movedToCurrent.push_back(windowId); }
    bool isCompositing() const override { return compositing; }

    std::vector<quintptr> allDesktops;
    std::vector<quintptr> movedToCurrent;
    bool compositing = true;
};
