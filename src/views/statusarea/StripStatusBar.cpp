#include "views/statusarea/StripStatusBar.h"

#include "menubar/StatusItemRenderer.h"
#include "platform/DesktopColorScheme.h"
#include "views/statusarea/StatusMenuPopup.h"
#include "views/statusarea/StripStatusItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// The gap between an item and the menu that opens from it, in points.
constexpr int menuGap = 4;

} // namespace

StripStatusBar::StripStatusBar(const DesktopColorScheme& colorScheme)
    : QWidget(
        nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_colorScheme(colorScheme)
{
    setObjectName(QStringLiteral("MirevalStatusStrip"));
    setWindowTitle(QStringLiteral("Mireval"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    // The strip never becomes the active window, and tool tips otherwise wait for that.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // A panel of the desktop: on every workspace, above ordinary windows, undecorated. The
    // window type reaches the window system only once the native window exists.
    create();
    setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(barHeight);
    connect(&m_colorScheme, &DesktopColorScheme::preferenceChanged, this, qOverload<>(&QWidget::update));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::availableGeometryChanged, this, &StripStatusBar::placeOnScreen);
}

StripStatusBar::~StripStatusBar() = default;

StatusItem* StripStatusBar::addItem(const QString& autosaveName)
{
    m_items.push_front(std::make_unique<StripStatusItem>(autosaveName, *this));
    m_pressed.reset();
    relayout();
    return m_items.front().get();
}

void StripStatusBar::removeItem(StatusItem* item)
{
    std::erase_if(m_items, [item](const auto& own) { return own.get() == item; });
    m_pressed.reset();
    relayout();
}

void StripStatusBar::popUpMenu(const std::vector<StatusMenuEntry>& entries, StatusItem& anchor)
{
    const QRect rect = anchor.screenRect();
    StatusMenuPopup::popUp(
        entries, rect.isEmpty() ? QCursor::pos() : rect.bottomLeft() + QPoint(0, 1 + menuGap));
}

QColor StripStatusBar::background() const
{
    return m_colorScheme.preference() == DesktopColorScheme::Preference::light ? QColor(246, 246, 246)
                                                                               : QColor(30, 30, 32);
}

bool StripStatusBar::isDark() const
{
    return background().lightnessF() < 0.5;
}

QRectF StripStatusBar::itemRect(std::size_t index) const
{
    qreal x = margin;
    for (std::size_t i = 0; i < index; ++i)
        x += m_items[i]->width() + spacing;
    return {x, 0, m_items[index]->width(), qreal(barHeight)};
}

QRect StripStatusBar::screenRectOf(const StripStatusItem& item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == &item) {
            const QRect local = itemRect(i).toAlignedRect();
            return QRect(mapToGlobal(local.topLeft()), local.size());
        }
    }
    return {};
}

std::optional<std::size_t> StripStatusBar::itemAt(QPointF position) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const QRectF rect = itemRect(i);
        // The gaps belong to the item on their left, so the whole strip is clickable.
        if (position.x() >= rect.left() - (i == 0 ? margin : 0) && position.x() < rect.right() + spacing)
            return i;
    }
    return std::nullopt;
}

void StripStatusBar::itemChanged()
{
    relayout();
}

void StripStatusBar::relayout()
{
    if (m_items.empty()) {
        // Items are removed and made anew in one go; only a strip still empty once that is
        // over is taken off the screen, so the window is not unmapped and mapped again.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_items.empty())
                    hide();
            },
            Qt::QueuedConnection);
        return;
    }
    qreal width = 2 * margin + spacing * qreal(m_items.size() - 1);
    for (const auto& item : m_items)
        width += item->width();
    const int pixels = static_cast<int>(std::ceil(width));
    if (pixels != this->width())
        setFixedWidth(pixels);
    placeOnScreen();
    if (!isVisible())
        show();
    update();
}

void StripStatusBar::placeOnScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QPoint corner(area.right() + 1 - width(), area.top());
    if (pos() != corner)
        move(corner);
}

void StripStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal top = (barHeight - StatusItemRenderer::imageHeight) / 2;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const StatusItemImage& image = m_items[i]->image();
        if (image.image.isNull())
            continue;
        const QRectF slot = itemRect(i);
        const QRectF target(slot.left() + (slot.width() - image.widthPt) / 2, top, image.widthPt,
            StatusItemRenderer::imageHeight);
        painter.drawImage(target, image.image);
    }
}

void StripStatusBar::mousePressEvent(QMouseEvent* event)
{
    m_pressed = itemAt(event->position());
    event->accept();
}

void StripStatusBar::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<std::size_t> released = itemAt(event->position());
    const std::optional<std::size_t> pressed = std::exchange(m_pressed, std::nullopt);
    event->accept();
    // A click counts where it was pressed and released on the same item.
    if (!released || released != pressed)
        return;
    StripStatusItem& item = *m_items[*released];
    if (event->button() == Qt::RightButton)
        item.click(StatusItemClick::right);
    else if (event->button() == Qt::LeftButton)
        item.click(event->modifiers().testFlag(Qt::ControlModifier) ? StatusItemClick::controlLeft
                                                                    : StatusItemClick::left);
}

bool StripStatusBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto index = itemAt(help->pos()); index && !m_items[*index]->toolTip().isEmpty()) {
            QToolTip::showText(
                help->globalPos(), m_items[*index]->toolTip(), this, itemRect(*index).toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}
