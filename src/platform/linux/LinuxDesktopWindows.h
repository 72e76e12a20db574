#pragma once

#include "platform/DesktopWindows.h"

// Virtual desktops and compositing on X11, through the window manager's extended hints
// (_NET_WM_DESKTOP, _NET_WM_STATE_STICKY, _NET_CURRENT_DESKTOP) and the compositing manager's
// _NET_WM_CM_S<screen> selection. Elsewhere than on X11 every call does nothing and compositing
// counts as on (the display server composites). Create after the application object.
class LinuxDesktopWindows final : public DesktopWindows {
public:
    void showOnAllDesktops(quintptr windowId) override;
    void moveToCurrentDesktop(quintptr windowId) override;
    bool isCompositing() const override;
};
