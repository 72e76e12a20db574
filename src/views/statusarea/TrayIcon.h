#pragma once

#include <QString>
#include <QSystemTrayIcon>

#include <vector>

#include "menubar/StatusItem.h"
#include "menubar/StatusMenuEntry.h"

class DesktopColorScheme;

// A status item as an icon of the desktop's tray, which the tray status bar puts into the tray
// and takes out again as its host asks. Drawn for the panel behind it as far as that can be
// read, it looks again whenever the desktop's colour scheme or its screens change.
class TrayIcon : public StatusItem {
public:
    // Puts the icon into the tray; `name` is what hosts that sort their icons by name see.
    virtual void showIcon(const QString& name) = 0;
    virtual void hideIcon() = 0;
    // The status menu as it would open now, for an icon whose host shows the menu itself; the
    // others open it through the status bar.
    virtual void setMenu(const std::vector<StatusMenuEntry>&) { }
    // Reads the panel behind the icon again.
    virtual void checkPanel() = 0;

protected:
    TrayIcon(const DesktopColorScheme& colorScheme, QObject* parent = nullptr);

    // Whether the panel behind the icon was read; until then the desktop's preference decides.
    virtual bool knowsPanel() const = 0;
    // Passes a click the host reported on as the item's click; the host's extra double-click
    // report and the other buttons are not clicks of the item.
    void reportActivation(QSystemTrayIcon::ActivationReason reason);
};
