#pragma once

#include <QSystemTrayIcon>

#include "menubar/StatusItem.h"

class DesktopColorScheme;

// A status item shown as an icon of the desktop's system tray. Tray hosts draw their icons
// square, so a wide image is scaled down to fit the host's square.
class TrayStatusItem final : public StatusItem {
    Q_OBJECT

public:
    TrayStatusItem(QString autosaveName, const DesktopColorScheme& colorScheme, QObject* parent = nullptr);
    ~TrayStatusItem() override;

    QString autosaveName() const override { return m_autosaveName; }
    qreal length() const override { return m_length; }
    void setLength(qreal points) override { m_length = points; }
    void setImage(const StatusItemImage& image) override;
    void setToolTip(const QString& text) override;
    // Tray hosts draw the desktop's own panel: dark unless the desktop prefers light.
    bool isDarkMenuBar() const override;
    QRect screenRect() const override;

    // Puts the icon into the tray, once.
    void showIcon();

    // The image drawn square, `side` points on each side, at the image's own pixel ratio.
    static QPixmap fittedSquare(const QImage& image, int side);

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QString m_autosaveName;
    const DesktopColorScheme& m_colorScheme;
    QSystemTrayIcon m_icon;
    qreal m_length = variableLength;
    // What the icon shows now.
    QImage m_image;
    int m_side = 0;
};
