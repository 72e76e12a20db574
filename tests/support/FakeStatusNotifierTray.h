#pragma once

#include "platform/StatusNotifierTray.h"

// A watcher and host as the test sets them; set() tells the listeners.
class FakeStatusNotifierTray final : public StatusNotifierTray {
public:
    Watcher watcher() const override { return state; }
    bool hasHost() const override { return state == Watcher::answers && host; }
    bool placesNewestLeftmost() const override { return newestLeftmost; }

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
};
