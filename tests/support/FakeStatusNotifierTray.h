#pragma once

#include "platform/StatusNotifierTray.h"

// A watcher and host as the test sets them; set() tells the listeners.
class FakeStatusNotifierTray final : public StatusNotifierTray {
public:
    bool hasWatcher() const override { return watcher; }
    bool hasHost() const override { return watcher && host; }
    bool placesNewestLeftmost() const override { return newestLeftmost; }

    void set(bool watcherThere, bool hostThere)
    {
        watcher = watcherThere;
        host = hostThere;
        emit changed();
    }

    bool watcher = true;
    bool host = true;
    bool newestLeftmost = false;
};
