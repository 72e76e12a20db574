#pragma once

#include "platform/DesktopPanels.h"

// The dock windows (_NET_WM_WINDOW_TYPE_DOCK) among the window manager's clients
// (_NET_CLIENT_LIST) that belong to another process than this one (_NET_WM_PID), with their
// places asked of the X server. Elsewhere than on X11, or without a window manager that keeps the
// list, there are none. Create after the application object.
class LinuxDesktopPanels final : public DesktopPanels {
public:
    std::vector<QRect> otherDocks() const override;
};
