#include "views/statusarea/TrayStatusItem.h"

#include "menubar/StatusItemRenderer.h"
#include "platform/DesktopColorScheme.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

// Names the icon window Qt makes for a tray icon as it is created, before the dock request goes
// out, so that a host sorting by name sees the name from the start.
class IconWindowNamer final : public QObject {
public:
    IconWindowNamer(QString name, std::function<void(QWindow*)> made)
        : m_name(std::move(name))
        , m_made(std::move(made))
    {
        qApp->installEventFilter(this);
    }
    ~IconWindowNamer() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange && watched->isWidgetType()
            && watched->objectName() == QLatin1String("QSystemTrayIconSys")) {
            auto* widget = static_cast<QWidget*>(watched);
            widget->setWindowTitle(m_name);
            if (widget->windowHandle() != nullptr)
                m_made(widget->windowHandle());
        }
        return false;
    }

private:
    QString m_name;
    std::function<void(QWindow*)> m_made;
};

} // namespace

TrayStatusItem::TrayStatusItem(QString autosaveName, const DesktopColorScheme& colorScheme, QObject* parent)
    : TrayIcon(std::move(autosaveName), colorScheme, parent)
{
    m_icon.setObjectName(m_autosaveName);
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayStatusItem::onActivated);
}

TrayStatusItem::~TrayStatusItem()
{
    if (m_iconWindow)
        m_iconWindow->removeEventFilter(this);
    m_icon.hide();
}

int TrayStatusItem::slotSide() const
{
    return m_slotSide;
}

qreal TrayStatusItem::devicePixelRatio() const
{
    return fittingRatio(slotSide(), m_image.widthPt, screenRatio());
}

void TrayStatusItem::setImage(const StatusItemImage& image)
{
    // Most samples change nothing on screen; the host is not asked to draw those again.
    if (image.widthPt == m_image.widthPt && image.image == m_image.image && m_slotSide == m_shownSide
        && screenRatio() == m_shownRatio)
        return;
    m_image = image;
    updateIcon();
}

void TrayStatusItem::setToolTip(const QString& text)
{
    if (text != m_icon.toolTip())
        m_icon.setToolTip(text);
}

void TrayStatusItem::updateIcon()
{
    m_shownSide = m_slotSide;
    m_shownRatio = screenRatio();
    m_shown = fittedSquare(m_image.image, m_shownSide, m_shownRatio);
    m_icon.setIcon(QIcon(m_shown));
}

void TrayStatusItem::placeIcon(const QString& windowName)
{
    const IconWindowNamer namer(windowName, [this](QWindow* window) {
        if (window == m_iconWindow)
            return;
        if (m_iconWindow)
            m_iconWindow->removeEventFilter(this);
        m_iconWindow = window;
        window->installEventFilter(this);
    });
    m_icon.show();
}

void TrayStatusItem::withdrawIcon()
{
    m_icon.hide();
}

bool TrayStatusItem::eventFilter(QObject* watched, QEvent* event)
{
    // The host maps the icon's window where it goes, and moves or resizes it as the panel
    // changes: what is behind it is read again each time.
    if (watched == m_iconWindow) {
        switch (event->type()) {
        case QEvent::Expose:
            if (m_iconWindow->isExposed())
                checkPanel();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            checkPanel();
            break;
        default:
            break;
        }
    }
    return false;
}

void TrayStatusItem::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        reportClick(false);
        break;
    case QSystemTrayIcon::Context:
        reportClick(true);
        break;
    case QSystemTrayIcon::DoubleClick:
        // A quick second press comes as a double click on top of the single presses; only the
        // single presses count.
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}

bool TrayStatusItem::readPanel()
{
    // The slot and its screen are asked for here only, as asking goes to the window system.
    const QRect geometry = m_icon.geometry();
    if (geometry.isEmpty())
        return false;
    QScreen* screen = QGuiApplication::screenAt(geometry.center());
    m_slotSide = std::max(1, std::min(geometry.width(), geometry.height()));
    const qreal ratioBefore = m_shownRatio;
    if (screen != nullptr)
        setScreenRatio(screen->devicePixelRatio());
    // The host's slot may have turned out another size than assumed, or the icon stands on a
    // screen of another pixel ratio now: draw again for it.
    const bool resized = m_slotSide != m_shownSide || screenRatio() != ratioBefore;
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
    return dark.has_value();
}

QRect TrayStatusItem::screenRect() const
{
    return m_icon.isVisible() ? m_icon.geometry() : QRect();
}
