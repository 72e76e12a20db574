#pragma once

#include <QPointer>
#include <QSystemTrayIcon>
#include <QWindow>

#include <optional>

#include "views/statusarea/TrayIcon.h"

class DesktopColorScheme;

// A status item shown as an icon of the desktop's system tray (XEmbed). Only images that fit the
// host's square slot go there; each is drawn at the slot's own pixel ratio, so the host shows it
// without scaling. Whether it is drawn for a dark or a light panel follows the panel's pixels
// behind the icon, read when the icon is shown, whenever the host maps, moves or resizes its
// window, when the screens change and when the desktop's colour scheme changes; the desktop's
// colour-scheme preference stands in while they cannot be read.
class TrayStatusItem final : public TrayIcon {
    Q_OBJECT

public:
    TrayStatusItem(QString autosaveName, const DesktopColorScheme& colorScheme, QObject* parent = nullptr);
    ~TrayStatusItem() override;

    void setImage(const StatusItemImage& image) override;
    void setToolTip(const QString& text) override;
    qreal devicePixelRatio() const override;
    QRect screenRect() const override;
    bool isIconShown() const override { return m_icon.isVisible(); }

    // The side of the host's square slot in points, as last read; 22 until the host tells.
    int slotSide() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the icon with its icon window named `windowName` (hosts that sort their icons sort
    // by that name).
    void placeIcon(const QString& windowName) override;
    void withdrawIcon() override;
    bool readPanel() override;
    void updateIcon();
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon m_icon;
    // The window Qt made for the icon, which the host embeds.
    QPointer<QWindow> m_iconWindow;
    StatusItemImage m_image;
    // What the icon shows now.
    QPixmap m_shown;
    int m_shownSide = 0;
    qreal m_shownRatio = 0;
    // The host's slot (22 points until the host tells).
    int m_slotSide = 22;
};
