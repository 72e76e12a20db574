#pragma once

#include <QString>

#include <vector>

#include "menubar/StatusItem.h"
#include "menubar/StatusMenuEntry.h"

// A status item as an icon of the desktop's tray, which the tray status bar puts into the tray
// and takes out again as its host asks.
class TrayIcon : public StatusItem {
public:
    // Puts the icon into the tray; `name` is what hosts that sort their icons by name see.
    virtual void showIcon(const QString& name) = 0;
    virtual void hideIcon() = 0;
    // The status menu as it would open now, for an icon whose host shows the menu itself; the
    // others open it through the status bar.
    virtual void setMenu(const std::vector<StatusMenuEntry>&) { }

protected:
    explicit TrayIcon(QObject* parent = nullptr)
        : StatusItem(parent)
    {
    }
};
