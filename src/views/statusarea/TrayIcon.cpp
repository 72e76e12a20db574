#include "views/statusarea/TrayIcon.h"

#include "menubar/StatusItemRenderer.h"
#include "platform/DesktopColorScheme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The panel is read a few times after the icon is shown: hosts place a new icon a moment later.
constexpr int panelReads = 3;
constexpr int panelReadInterval = 700; // ms
// Until a reading tells, it is tried again less and less often, down to this pace.
constexpr int slowestReadInterval = 10000; // ms

} // namespace

TrayIcon::TrayIcon(QString autosaveName, const DesktopColorScheme& colorScheme, QObject* parent)
    : StatusItem(parent)
    , m_autosaveName(std::move(autosaveName))
    , m_colorScheme(colorScheme)
{
    setObjectName(m_autosaveName);
    connect(&m_readTimer, &QTimer::timeout, this, &TrayIcon::onReadTimer);
    connect(&colorScheme, &DesktopColorScheme::preferenceChanged, this, [this] {
        // Without a reading of the panel the preference decides; either way look again.
        if (!m_panelDark)
            emit appearanceChanged();
        checkPanel();
    });
    const auto screensChanged = [this] { checkPanel(); };
    connect(qApp, &QGuiApplication::screenAdded, this, screensChanged);
    connect(qApp, &QGuiApplication::screenRemoved, this, screensChanged);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, screensChanged);
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::isDarkMenuBar() const
{
    if (m_panelDark)
        return *m_panelDark;
    return m_colorScheme.preference() != DesktopColorScheme::Preference::light;
}

void TrayIcon::showIcon(const QString& name)
{
    if (isIconShown())
        return;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_screenRatio = screen->devicePixelRatio();
    placeIcon(name);
    checkPanel();
}

void TrayIcon::hideIcon()
{
    m_readTimer.stop();
    withdrawIcon();
}

void TrayIcon::checkPanel()
{
    if (!isIconShown())
        return;
    m_readsLeft = panelReads;
    m_judged = false;
    m_readTimer.start(panelReadInterval);
}

void TrayIcon::onReadTimer()
{
    if (!isIconShown()) {
        m_readTimer.stop();
        return;
    }
    m_judged = readPanel() || m_judged;
    if (--m_readsLeft > 0)
        return;
    if (m_judged) {
        m_readTimer.stop();
        return;
    }
    // No reading told yet (a host that places the icon late, a panel still starting): on, slower.
    m_readTimer.start(std::min(m_readTimer.interval() * 2, slowestReadInterval));
}

void TrayIcon::reportClick(bool menuButton)
{
    if (menuButton)
        emit clicked(StatusItemClick::right);
    else if (QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier))
        emit clicked(StatusItemClick::controlLeft);
    else
        emit clicked(StatusItemClick::left);
}

qreal TrayIcon::fittingRatio(int side, qreal widthPt, qreal screenRatio)
{
    const qreal height = StatusItemRenderer::imageHeight;
    const qreal width = std::isfinite(widthPt) && widthPt > 0 ? widthPt : height;
    return std::min(side / height, side / width) * screenRatio;
}

QPixmap TrayIcon::fittedSquare(const QImage& image, int side, qreal screenRatio)
{
    QPixmap result = QPixmap::fromImage(fittedImage(image, side, screenRatio));
    result.setDevicePixelRatio(std::max<qreal>(screenRatio, 1));
    return result;
}

QImage TrayIcon::fittedImage(const QImage& image, int side, qreal screenRatio)
{
    const qreal ratio = std::max<qreal>(screenRatio, 1);
    QImage canvas(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    if (image.isNull() || side <= 0) {
        canvas.setDevicePixelRatio(ratio);
        return canvas;
    }
    // In device pixels: an image drawn at the slot's ratio fits as it is.
    const QSizeF pixels = image.size();
    const qreal scale = std::min({1.0, canvas.width() / pixels.width(), canvas.height() / pixels.height()});
    const QSizeF drawn = pixels * scale;
    const QPoint topLeft(int(std::floor((canvas.width() - drawn.width()) / 2)),
        int(std::floor((canvas.height() - drawn.height()) / 2)));
    if (scale == 1) {
        // Over transparent pixels an unscaled image comes out as it is: copied row by row, as
        // the host is given it on every sample.
        const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const auto bytes = std::size_t(source.width()) * sizeof(QRgb);
        for (int y = 0; y < source.height(); ++y)
            std::memcpy(canvas.scanLine(topLeft.y() + y) + topLeft.x() * sizeof(QRgb),
                source.constScanLine(y), bytes);
    } else {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage source = image;
        source.setDevicePixelRatio(1);
        painter.drawImage(QRectF(topLeft, drawn), source);
    }
    canvas.setDevicePixelRatio(ratio);
    return canvas;
}

std::optional<bool> TrayIcon::isDarkBehind(const QImage& behind, const QImage& icon)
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
