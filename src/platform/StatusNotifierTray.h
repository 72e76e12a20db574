#pragma once

#include <QObject>

#include <memory>

#include "platform/StatusNotifierItem.h"

// The desktop's status-notifier tray: panels (hosts) that draw programs' tray icons themselves
// from what the programs publish on the session bus, reached through a watcher the hosts
// register with (KDE Plasma, xfce4-panel, lxqt-panel, GNOME's AppIndicator extension). Never
// waits for the bus: the watcher is asked in the background, within a short time. Main thread
// only.
class StatusNotifierTray : public QObject {
    Q_OBJECT

public:
    // What is known of the watcher.
    enum class Watcher {
        unknown, // being asked: at start, or a watcher that has just taken the name
        absent, // no watcher on the bus (or no bus)
        silent, // a watcher owns the name but did not answer in time: whoever asks it waits
        answers, // a watcher answered; hasHost() tells whether a host shows its icons
    };

    ~StatusNotifierTray() override = default;

    virtual Watcher watcher() const = 0;
    // Whether a host has registered with a watcher that answers, so that icons given to it are
    // shown.
    virtual bool hasHost() const = 0;
    // Whether the host puts each icon that registers to the left of those already there (rather
    // than to their right).
    virtual bool placesNewestLeftmost() const = 0;
    // Whether the host shows the largest image an icon offers, scaled to its own icon height with
    // the width in proportion, whatever other sizes are offered (waybar), rather than the image
    // drawn for its slot.
    virtual bool scalesLargestIcon() const = 0;
    // A new icon for the hosts of this tray, not shown yet.
    virtual std::unique_ptr<StatusNotifierItem> makeItem() = 0;

    bool hasWatcher() const { return watcher() == Watcher::answers; }

signals:
    // The watcher or its host came, went, was replaced, answered or fell silent; emitted on the
    // main thread.
    void changed();

protected:
    explicit StatusNotifierTray(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
};
