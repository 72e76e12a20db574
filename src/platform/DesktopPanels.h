#pragma once

#include <QRect>

#include <vector>

// The desktop's own panels: the dock windows other programs show (task bars, trays), for reading
// what lies under a tray icon that a panel draws itself. Main thread only.
class DesktopPanels {
public:
    virtual ~DesktopPanels() = default;

    // The rectangles of the dock windows of other programs, in device pixels of the whole
    // desktop; empty when there are none or they cannot be told.
    virtual std::vector<QRect> otherDocks() const = 0;
};
