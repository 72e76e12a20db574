#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

#include "menubar/StatusItem.h"
#include "menubar/StatusMenuEntry.h"

class DesktopColorScheme;

// A status item as an icon of the desktop's tray, which the tray status bar puts into the tray
// and takes out again as its host asks. Drawn for the panel behind it as far as that can be
// read, it looks again whenever the desktop's colour scheme or its screens change: a few times
// after each look, as hosts place an icon a moment later, and on, less and less often, until a
// reading tells light from dark.
class TrayIcon : public StatusItem {
public:
    ~TrayIcon() override;

    QString autosaveName() const override { return m_autosaveName; }
    qreal length() const override { return m_length; }
    void setLength(qreal points) override { m_length = points; }
    // The panel's ink as read; until it is read, the desktop's preference (dark unless light).
    bool isDarkMenuBar() const override;

    // Puts the icon into the tray, drawn for the primary screen's pixel ratio until its own is
    // known; `name` is what hosts that sort their icons by name see.
    void showIcon(const QString& name);
    void hideIcon();
    virtual bool isIconShown() const = 0;
    // The status menu as it would open now, for an icon whose host shows the menu itself; the
    // others open it through the status bar.
    virtual void setMenu(const std::vector<StatusMenuEntry>&) { }
    // Reads the panel behind the icon again, a few times: hosts place a shown icon a moment later.
    virtual void checkPanel();

    // Pixels per point that fit an image `widthPt` wide into a square of `side` points on a
    // screen of `screenRatio`.
    static qreal fittingRatio(int side, qreal widthPt, qreal screenRatio);
    // The image centred in a square of `side` points at `screenRatio`, copied pixel for pixel
    // when it was drawn for that square, else scaled to fit.
    static QPixmap fittedSquare(const QImage& image, int side, qreal screenRatio);
    // The same square as an image (ARGB32, premultiplied), for hosts that take the pixels.
    static QImage fittedImage(const QImage& image, int side, qreal screenRatio);
    // Whether `behind` (what the screen shows in the icon's place) is dark, judged by the mean
    // luminance of its pixels where `icon` (the same size) is transparent; nothing when too few
    // pixels show the panel.
    static std::optional<bool> isDarkBehind(const QImage& behind, const QImage& icon);

protected:
    TrayIcon(QString autosaveName, const DesktopColorScheme& colorScheme, QObject* parent = nullptr);

    // Shows the icon to the host, or withdraws it.
    virtual void placeIcon(const QString& name) = 0;
    virtual void withdrawIcon() = 0;
    // Reads the panel behind the icon once, and sets m_panelDark where it can be judged; tells
    // whether it could.
    virtual bool readPanel() = 0;

    // Passes a click the host reported on as the item's click: the menu's button, or a plain
    // click (with the control key held, the menu's).
    void reportClick(bool menuButton);

    qreal screenRatio() const { return m_screenRatio; }
    void setScreenRatio(qreal ratio) { m_screenRatio = ratio; }

    const QString m_autosaveName;
    const DesktopColorScheme& m_colorScheme;
    // Whether the panel behind the icon is dark, once read.
    std::optional<bool> m_panelDark;

private:
    void onReadTimer();

    qreal m_length = variableLength;
    qreal m_screenRatio = 1;
    QTimer m_readTimer;
    int m_readsLeft = 0;
    bool m_judged = false;
};
