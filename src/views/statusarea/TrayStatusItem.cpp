#include "views/statusarea/TrayStatusItem.h"

#include "menubar/StatusItemRenderer.h"
#include "platform/DesktopColorScheme.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Names the icon window Qt makes for a tray icon as it is created, before the dock request goes
// out, so that a host sorting by name sees the name from the start.
class IconWindowNamer final : public QObject {
public:
    explicit IconWindowNamer(QString name)
        : m_name(std::move(name))
    {
        qApp->installEventFilter(this);
    }
    ~IconWindowNamer() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange && watched->isWidgetType()
            && watched->objectName() == QLatin1String("QSystemTrayIconSys")) {
            static_cast<QWidget*>(watched)->setWindowTitle(m_name);
        }
        return false;
    }

private:
    QString m_name;
};

} // namespace

TrayStatusItem::TrayStatusItem(QString autosaveName, const DesktopColorScheme& colorScheme, QObject* parent)
    : TrayIcon(std::move(autosaveName), colorScheme, parent)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayStatusItem::reportActivation);
}

TrayStatusItem::~TrayStatusItem() = default;

int TrayStatusItem::slotSide() const
{
    return m_slotSide;
}

qreal TrayStatusItem::screenRatio() const
{
    return m_screenRatio;
}

qreal TrayStatusItem::fittingRatio(int side, qreal widthPt, qreal screenRatio)
{
    const qreal height = StatusItemRenderer::imageHeight;
    const qreal width = std::isfinite(widthPt) && widthPt > 0 ? widthPt : height;
    return std::min(side / height, side / width) * screenRatio;
}

qreal TrayStatusItem::devicePixelRatio() const
{
    return fittingRatio(slotSide(), m_image.widthPt, screenRatio());
}

void TrayStatusItem::setImage(const StatusItemImage& image)
{
    // Most samples change nothing on screen; the host is not asked to draw those again.
    if (image.widthPt == m_image.widthPt && image.image == m_image.image && m_slotSide == m_shownSide
        && m_screenRatio == m_shownRatio)
        return;
    m_image = image;
    updateIcon();
}

void TrayStatusItem::updateIcon()
{
    m_shownSide = m_slotSide;
    m_shownRatio = m_screenRatio;
    m_shown = fittedSquare(m_image.image, m_shownSide, m_screenRatio);
    m_icon.setIcon(QIcon(m_shown));
}

void TrayStatusItem::showIcon(const QString& windowName)
{
    if (m_icon.isVisible())
        return;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_screenRatio = screen->devicePixelRatio();
    {
        const IconWindowNamer namer(windowName);
        m_icon.show();
    }
    checkPanel();
}

void TrayStatusItem::readPanel()
{
    // The slot and its screen are asked for here only, as asking goes to the window system.
    const QRect geometry = m_icon.geometry();
    if (geometry.isEmpty())
        return;
    QScreen* screen = QGuiApplication::screenAt(geometry.center());
    m_slotSide = std::max(1, std::min(geometry.width(), geometry.height()));
    const qreal ratioBefore = m_shownRatio;
    if (screen != nullptr)
        m_screenRatio = screen->devicePixelRatio();
    // The host's slot may have turned out another size than assumed, or the icon stands on a
    // screen of another pixel ratio now: draw again for it.
    const bool resized = m_slotSide != m_shownSide || m_screenRatio != ratioBefore;
    std::optional<bool> dark;
    if (screen != nullptr) {
        const QPoint local = geometry.topLeft() - screen->geometry().topLeft();
        const QImage behind
            = screen->grabWindow(0, local.x(), local.y(), geometry.width(), geometry.height()).toImage();
        // The icon as the host shows it: the square, centred in the slot.
        QImage icon(behind.size(), QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        if (!behind.isNull()) {
            QPainter painter(&icon);
            const QSizeF square = QSizeF(m_shown.size()) / m_shown.devicePixelRatio()
                * (behind.width() / qreal(std::max(geometry.width(), 1)));
            painter.drawPixmap(
                QRectF(QPointF((icon.width() - square.width()) / 2, (icon.height() - square.height()) / 2),
                    square),
                m_shown, QRectF(m_shown.rect()));
        }
        dark = isDarkBehind(behind, icon);
    }
    const bool before = isDarkMenuBar();
    if (dark)
        m_panelDark = dark;
    if (resized) {
        updateIcon();
        emit appearanceChanged();
    } else if (isDarkMenuBar() != before) {
        emit appearanceChanged();
    }
}

std::optional<bool> TrayStatusItem::isDarkBehind(const QImage& behind, const QImage& icon)
{
    if (behind.isNull() || icon.size() != behind.size())
        return std::nullopt;
    const QImage panel = behind.convertToFormat(QImage::Format_RGB32);
    const QImage mask = icon.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    qint64 count = 0;
    for (int y = 0; y < panel.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(panel.constScanLine(y));
        const auto* alpha = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < panel.width(); ++x) {
            if (qAlpha(alpha[x]) > 8)
                continue;
            // Relative luminance of the sRGB values, close enough for a light-or-dark decision.
            sum += 0.2126 * qRed(pixels[x]) + 0.7152 * qGreen(pixels[x]) + 0.0722 * qBlue(pixels[x]);
            ++count;
        }
    }
    if (count < 8)
        return std::nullopt;
    return sum / double(count) < 0.5 * 255;
}

QRect TrayStatusItem::screenRect() const
{
    return m_icon.isVisible() ? m_icon.geometry() : QRect();
}

QPixmap TrayStatusItem::fittedSquare(const QImage& image, int side, qreal screenRatio)
{
    const qreal ratio = std::max<qreal>(screenRatio, 1);
    QPixmap square(QSize(side, side) * ratio);
    square.setDevicePixelRatio(ratio);
    square.fill(Qt::transparent);
    if (image.isNull() || side <= 0)
        return square;
    // In device pixels: an image drawn at the slot's ratio fits as it is.
    const QSizeF pixels = image.size();
    const qreal scale = std::min({1.0, square.width() / pixels.width(), square.height() / pixels.height()});
    const QSizeF drawn = pixels * scale;
    const QPointF topLeft(
        std::floor((square.width() - drawn.width()) / 2), std::floor((square.height() - drawn.height()) / 2));
    QImage canvas = square.toImage();
    canvas.setDevicePixelRatio(1);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage source = image;
        source.setDevicePixelRatio(1);
        painter.drawImage(QRectF(topLeft, drawn), source);
    }
    QPixmap result = QPixmap::fromImage(canvas);
    result.setDevicePixelRatio(ratio);
    return result;
}
