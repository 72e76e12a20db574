#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "menubar/StatusMenuEntry.h"

class StatusItem;

// The desktop's status area, where the program's status items live. Main thread only.
class StatusBar {
public:
    virtual ~StatusBar() = default;

    // A new item of variable length with no image yet, placed to the left of the items already
    // there. The bar owns it until removeItem().
    virtual StatusItem* addItem(const QString& autosaveName) = 0;
    // Takes the item out of the status area and destroys it.
    virtual void removeItem(StatusItem* item) = 0;
    // Opens `entries` as a menu just below `anchor` (or at the pointer where the item's place is
    // unknown) and returns at once; the entries' actions run when chosen.
    virtual void popUpMenu(const std::vector<StatusMenuEntry>& entries, StatusItem& anchor) = 0;

    // For a status area whose host opens an item's menu itself (a status-notifier host shows the
    // menu an item publishes): where the status menu as it would open now comes from, and word
    // that it may have changed. Areas that open it through popUpMenu() ignore both.
    virtual void setMenuSource(std::function<std::vector<StatusMenuEntry>()>) { }
    virtual void menuChanged() { }
};
