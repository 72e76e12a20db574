#pragma once

#include <QObject>

#include <memory>

#include "platform/StatusNotifierItem.h"

// The desktop's status-notifier tray: panels (hosts) that draw programs' tray icons themselves
// from what the programs publish on the session bus, reached through a watcher the hosts
// register with (KDE Plasma, xfce4-panel, lxqt-panel, GNOME's AppIndicator extension). Never
// waits for the bus but in hasWatcher()'s first answer. Main thread only.
class StatusNotifierTray : public QObject {
    Q_OBJECT

public:
    ~StatusNotifierTray() override = default;

    // Whether a watcher is on the bus now. Qt gives a program's tray icons to the watcher when
    // one is there as it first looks for a tray, and to an XEmbed tray otherwise, for the rest
    // of the run; asked at that moment, this tells which.
    virtual bool hasWatcher() const = 0;
    // Whether a host has registered with the watcher, so that icons given to it are shown.
    virtual bool hasHost() const = 0;
    // Whether the host puts each icon that registers to the left of those already there (rather
    // than to their right).
    virtual bool placesNewestLeftmost() const = 0;
    // A new icon for the hosts of this tray, not shown yet.
    virtual std::unique_ptr<StatusNotifierItem> makeItem() = 0;

signals:
    // The watcher or its host came, went or was replaced; emitted on the main thread.
    void changed();

protected:
    explicit StatusNotifierTray(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
};
