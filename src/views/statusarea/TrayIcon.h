#pragma once

#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <optional>
#include <vector>

#include "menubar/StatusItem.h"
#include "menubar/StatusMenuEntry.h"

class DesktopColorScheme;

// A status item as an icon of the desktop's tray, which the tray status bar puts into the tray
// and takes out again as its host asks. Drawn for the panel behind it as far as that can be
// read, it looks again whenever the desktop's colour scheme or its screens change.
class TrayIcon : public StatusItem {
public:
    ~TrayIcon() override;

    QString autosaveName() const override { return m_autosaveName; }
    qreal length() const override { return m_length; }
    void setLength(qreal points) override { m_length = points; }
    void setToolTip(const QString& text) override;
    // The panel's ink as read; until it is read, the desktop's preference (dark unless light).
    bool isDarkMenuBar() const override;

    // Puts the icon into the tray; `name` is what hosts that sort their icons by name see.
    virtual void showIcon(const QString& name) = 0;
    void hideIcon();
    // The status menu as it would open now, for an icon whose host shows the menu itself; the
    // others open it through the status bar.
    virtual void setMenu(const std::vector<StatusMenuEntry>&) { }
    // Reads the panel behind the icon again, a few times: hosts place a shown icon a moment later.
    virtual void checkPanel();

protected:
    TrayIcon(QString autosaveName, const DesktopColorScheme& colorScheme, QObject* parent = nullptr);

    // Reads the panel behind the icon once, and sets m_panelDark where it can be judged.
    virtual void readPanel() = 0;
    // Passes a click the host reported on as the item's click; the host's extra double-click
    // report and the other buttons are not clicks of the item.
    void reportActivation(QSystemTrayIcon::ActivationReason reason);

    const QString m_autosaveName;
    const DesktopColorScheme& m_colorScheme;
    QSystemTrayIcon m_icon;
    // Whether the panel behind the icon is dark, once read.
    std::optional<bool> m_panelDark;

private:
    qreal m_length = variableLength;
    QTimer m_readTimer;
    int m_readsLeft = 0;
};
