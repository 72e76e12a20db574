#include "views/statusarea/TrayStatusItem.h"

#include "platform/DesktopColorScheme.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace {

// The side of the host's icons before the host has told it.
constexpr int defaultSide = 22;

} // namespace

TrayStatusItem::TrayStatusItem(QString autosaveName, const DesktopColorScheme& colorScheme, QObject* parent)
    : StatusItem(parent)
    , m_autosaveName(std::move(autosaveName))
    , m_colorScheme(colorScheme)
{
    setObjectName(m_autosaveName);
    m_icon.setObjectName(m_autosaveName);
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayStatusItem::onActivated);
}

TrayStatusItem::~TrayStatusItem()
{
    m_icon.hide();
}

void TrayStatusItem::setImage(const StatusItemImage& image)
{
    const QRect geometry = m_icon.geometry();
    const int side = geometry.isEmpty() ? defaultSide : std::min(geometry.width(), geometry.height());
    // Most samples change nothing on screen; the host is not asked to draw those again.
    if (side == m_side && image.image == m_image)
        return;
    m_side = side;
    m_image = image.image;
    m_icon.setIcon(QIcon(fittedSquare(image.image, side)));
}

void TrayStatusItem::showIcon()
{
    if (!m_icon.isVisible())
        m_icon.show();
}

void TrayStatusItem::setToolTip(const QString& text)
{
    if (text != m_icon.toolTip())
        m_icon.setToolTip(text);
}

bool TrayStatusItem::isDarkMenuBar() const
{
    return m_colorScheme.preference() != DesktopColorScheme::Preference::light;
}

QRect TrayStatusItem::screenRect() const
{
    return m_icon.geometry();
}

QPixmap TrayStatusItem::fittedSquare(const QImage& image, int side)
{
    const qreal ratio = std::max<qreal>(image.devicePixelRatio(), 1);
    QPixmap square(QSize(side, side) * ratio);
    square.setDevicePixelRatio(ratio);
    square.fill(Qt::transparent);
    if (image.isNull() || side <= 0)
        return square;
    const QSizeF size = image.deviceIndependentSize();
    const qreal scale = std::min(qreal(side) / size.width(), qreal(side) / size.height());
    const QSizeF drawn = size * scale;
    const QRectF target(QPointF((side - drawn.width()) / 2, (side - drawn.height()) / 2), drawn);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    return square;
}

void TrayStatusItem::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        emit clicked(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier)
                ? StatusItemClick::controlLeft
                : StatusItemClick::left);
        break;
    case QSystemTrayIcon::Context:
        emit clicked(StatusItemClick::right);
        break;
    case QSystemTrayIcon::DoubleClick:
        // A quick second press comes as a double click on top of the single presses; only the
        // single presses count.
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}
