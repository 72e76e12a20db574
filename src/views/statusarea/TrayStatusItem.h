#pragma once

#include <QSystemTrayIcon>
#include <QTimer>

#include <optional>

#include "views/statusarea/TrayIcon.h"

class DesktopColorScheme;

// A status item shown as an icon of the desktop's system tray. Only images that fit the host's
// square slot go there; each is drawn at the slot's own pixel ratio, so the host shows it without
// scaling. Whether it is drawn for a dark or a light panel follows the panel's pixels behind
// the icon, read when the icon is first shown, when the screens change and when the desktop's
// colour scheme changes; the desktop's colour-scheme preference stands in while they cannot be
// read.
class TrayStatusItem final : public TrayIcon {
    Q_OBJECT

public:
    TrayStatusItem(QString autosaveName, const DesktopColorScheme& colorScheme, QObject* parent = nullptr);
    ~TrayStatusItem() override;

    void setImage(const StatusItemImage& image) override;
    qreal devicePixelRatio() const override;
    QRect screenRect() const override;

    // Puts the icon into the tray with its icon window named `windowName` (hosts that sort
    // their icons sort by that name), or takes it out.
    void showIcon(const QString& windowName) override;

    // The side of the host's square slot in points, as last read; 22 until the host tells.
    int slotSide() const;
    // Pixels per point that fit an image `widthPt` wide into a slot of `side` points on a screen
    // of `screenRatio`.
    static qreal fittingRatio(int side, qreal widthPt, qreal screenRatio);
    // The image centred in a square of `side` points at `screenRatio`, copied pixel for pixel
    // when it was drawn for that slot, else scaled to fit.
    static QPixmap fittedSquare(const QImage& image, int side, qreal screenRatio);
    // Whether `behind` (what the screen shows in the icon's place) is dark, judged by the mean
    // luminance of its pixels where `icon` (the same size) is transparent; nothing when too few
    // pixels show the panel.
    static std::optional<bool> isDarkBehind(const QImage& behind, const QImage& icon);

private:
    void readPanel() override;
    void updateIcon();
    qreal screenRatio() const;

    StatusItemImage m_image;
    // What the icon shows now.
    QPixmap m_shown;
    int m_shownSide = 0;
    qreal m_shownRatio = 0;
    // The host's slot (22 points until the host tells) and the pixel ratio of its screen, as last
    // read.
    int m_slotSide = 22;
    qreal m_screenRatio = 1;
};
