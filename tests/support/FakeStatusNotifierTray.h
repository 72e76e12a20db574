#pragma once

#include "platform/StatusNotifierTray.h"

#include "FakeStatusNotifierItem.h"

#include <QPointer>

#include <vector>

// A watcher and host as the test sets them; set() tells the listeners.
class FakeStatusNotifierTray final : public StatusNotifierTray {
public:
    Watcher watcher() const override { return state; }
    bool hasHost() const override { return state == Watcher::answers && host; }
    bool placesNewestLeftmost() const override { return newestLeftmost; }
    bool scalesLargestIcon() const override { return scalesLargest; }
    std::unique_ptr<StatusNotifierItem> makeItem() override
    {
        auto item = std::make_unique<FakeStatusNotifierItem>();
        made.push_back(item.get());
        return item;
    }

    void set(bool watcherThere, bool hostThere)
    {
        set(watcherThere ? Watcher::answers : Watcher::absent, hostThere);
    }
    void set(Watcher watcherState, bool hostThere = false)
    {
        state = watcherState;
        host = hostThere;
        emit changed();
    }

    Watcher state = Watcher::answers;
    bool host = true;
    bool newestLeftmost = false;
    bool scalesLargest = false;
    // Every item made, in order; those deleted since are null.
    std::vector<QPointer<FakeStatusNotifierItem>> made;
};
