#pragma once

#include <QtGlobal>

// What the window manager does with the program's own windows beyond the flags Qt knows: the
// virtual desktops a window shows on, and whether a compositing manager draws translucent windows.
// Windows are named by their native id (QWindow::winId()). Main thread only.
class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;

    // Shows the window on every virtual desktop, before or after it is mapped.
    virtual void showOnAllDesktops(quintptr windowId) = 0;
    // Moves a window that belongs to one desktop onto the desktop shown now.
    virtual void moveToCurrentDesktop(quintptr windowId) = 0;
    // True while a compositing manager runs, so window opacity and translucent pixels show.
    virtual bool isCompositing() const = 0;
};
