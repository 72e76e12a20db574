#pragma once

#include <cstddef>
#include <functional>

#include <QRect>

#include "menubar/StatusBar.h"

// One place status items can be shown in (the tray, the program's own strip), as the routing
// status bar uses it: items are put at a given position, and the place may come and go.
class StatusItemArea : public StatusBar {
public:
    // A new item with `index` items of this area to its left.
    virtual StatusItem* insertItem(const QString& autosaveName, std::size_t index) = 0;
    StatusItem* addItem(const QString& autosaveName) override { return insertItem(autosaveName, 0); }

    // Whether the area can show items now.
    virtual bool isAvailable() const = 0;
    // Whether the area does not know yet whether it can (for a moment at start); the items that
    // would go there wait meanwhile rather than show elsewhere and move.
    virtual bool isDeciding() const { return false; }
    // Called (on the main thread, later) when the area decided, appeared, went away or was
    // replaced; the items in it are then placed anew.
    virtual void setOnAvailabilityChanged(std::function<void()> callback) = 0;
    // Panels of the desktop may have come or gone; an area placed beside them looks again.
    virtual void desktopPanelsChanged() { }
    // The band the area keeps out of the desktop's work area, in global logical coordinates;
    // empty where it keeps none.
    virtual QRect reservedBand() const { return {}; }
};
