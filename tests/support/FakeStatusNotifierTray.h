#pragma once

#include "platform/StatusNotifierTray.h"

#include "FakeStatusNotifierItem.h"

#include <QPointer>

#include <vector>

// A watcher and host as the test sets them; set() tells the listeners.
class FakeStatusNotifierTray final : public StatusNotifierTray {
public:
    bool hasWatcher() const override { return watcher; }
    bool hasHost() const override { return watcher && host; }
    bool placesNewestLeftmost() const override { return newestLeftmost; }
    std::unique_ptr<StatusNotifierItem> makeItem() override
    {
        auto item = std::make_unique<FakeStatusNotifierItem>();
        made.push_back(item.get());
        return item;
    }

    void set(bool watcherThere, bool hostThere)
    {
        watcher = watcherThere;
        host = hostThere;
        emit changed();
    }

    bool watcher = true;
    bool host = true;
    bool newestLeftmost = false;
    // Every item made, in order; those deleted since are null.
    std::vector<QPointer<FakeStatusNotifierItem>> made;
};
