#include "views/statusarea/StripStatusBar.h"

#include "menubar/StatusItemRenderer.h"
#include "platform/DesktopColorScheme.h"
#include "platform/DesktopWindows.h"
#include "platform/PanelReservation.h"
#include "views/statusarea/StatusMenuPopup.h"
#include "views/statusarea/StripStatusItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// The gap between an item and the menu that opens from it, in points.
constexpr int menuGap = 4;
// How long the window manager is given to work out the work area without the strip's band.
constexpr int reseatDelay = 300; // ms

} // namespace

StripStatusBar::StripStatusBar(
    const DesktopColorScheme& colorScheme, PanelReservation* reservation, DesktopWindows* desktops)
    : QWidget(
        nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_colorScheme(colorScheme)
    , m_reservation(reservation)
    , m_desktops(desktops)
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
    m_lastRatio = devicePixelRatioF();
    connect(&m_colorScheme, &DesktopColorScheme::preferenceChanged, this, [this] {
        update();
        announceAppearance();
    });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &StripStatusBar::followScreens);
    connect(qApp, &QGuiApplication::screenAdded, this, &StripStatusBar::followScreens);
    connect(qApp, &QGuiApplication::screenRemoved, this, &StripStatusBar::followScreens);
    if (QWindow* window = windowHandle())
        connect(window, &QWindow::screenChanged, this, &StripStatusBar::followScreens);
    followScreens();
}

StripStatusBar::~StripStatusBar()
{
    if (m_reservation != nullptr && !m_reserved.isEmpty() && windowHandle() != nullptr)
        m_reservation->reserveTop(*windowHandle(), {});
}

StatusItem* StripStatusBar::insertItem(const QString& autosaveName, std::size_t index)
{
    const auto at = m_items.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_items.size()));
    StripStatusItem* item = m_items.insert(at, std::make_unique<StripStatusItem>(autosaveName, *this))->get();
    m_pressed.reset();
    relayout();
    return item;
}

void StripStatusBar::removeItem(StatusItem* item)
{
    std::erase_if(m_items, [item](const auto& own) { return own.get() == item; });
    m_pressed.reset();
    relayout();
}

bool StripStatusBar::isAvailable() const
{
    return m_reservation == nullptr || m_reservation->keepsPanels();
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

qreal StripStatusBar::pixelRatio() const
{
    if (QWindow* window = windowHandle())
        return window->devicePixelRatio();
    return devicePixelRatioF();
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
    for (std::size_t i = 0; i < m_shown && i < m_items.size(); ++i) {
        if (m_items[i].get() == &item) {
            const QRect local = itemRect(i).toAlignedRect();
            return QRect(mapToGlobal(local.topLeft()), local.size());
        }
    }
    return {};
}

std::optional<std::size_t> StripStatusBar::itemAt(QPointF position) const
{
    for (std::size_t i = 0; i < m_shown && i < m_items.size(); ++i) {
        const QRectF rect = itemRect(i);
        // The gaps belong to the item on their left, so the whole strip is clickable.
        if (position.x() >= rect.left() - (i == 0 ? margin : 0) && position.x() < rect.right() + spacing)
            return i;
    }
    return std::nullopt;
}

std::size_t StripStatusBar::fittingCount(const std::vector<qreal>& widths, qreal available)
{
    std::size_t count = 0;
    qreal end = margin;
    for (const qreal width : widths) {
        end += width;
        if (end + margin > available)
            break;
        ++count;
        end += spacing;
    }
    return count;
}

void StripStatusBar::itemChanged(const StripStatusItem& item, bool resized)
{
    // A new width moves the strip and its neighbours; a new image of the same width is drawn in
    // its own place only, as on most ticks.
    if (resized) {
        relayout();
        return;
    }
    for (std::size_t i = 0; i < m_shown && i < m_items.size(); ++i) {
        if (m_items[i].get() == &item)
            update(itemRect(i).toAlignedRect());
    }
}

void StripStatusBar::relayout()
{
    if (m_items.empty()) {
        // Items are removed and made anew in one go; only a strip still empty once that is
        // over is taken off the screen, so the window is not unmapped and mapped again.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_items.empty()) {
                    hide();
                    if (m_reservation != nullptr && windowHandle() != nullptr && !m_reserved.isEmpty())
                        m_reservation->reserveTop(*windowHandle(), {});
                    m_reserved = {};
                    m_bandTop.reset();
                }
            },
            Qt::QueuedConnection);
        return;
    }
    placeOnScreen();
    if (!isVisible())
        showOnEveryDesktop();
    update();
}

void StripStatusBar::showOnEveryDesktop()
{
    // Like any panel, on every virtual desktop: asked before the window is mapped and once more
    // after, since a window manager takes a mapped window's desktops only when asked.
    if (m_desktops != nullptr)
        m_desktops->showOnAllDesktops(winId());
    show();
    if (m_desktops != nullptr)
        m_desktops->showOnAllDesktops(winId());
}

void StripStatusBar::placeOnScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || m_items.empty())
        return;
    const QRect area = screen->availableGeometry();
    std::vector<qreal> widths;
    for (const auto& item : m_items)
        widths.push_back(item->width());
    // The first items always stay: the leftmost one even when it alone is wider than the screen.
    m_shown = std::max<std::size_t>(fittingCount(widths, area.width()), 1);
    qreal needed = 2 * margin + spacing * qreal(m_shown - 1);
    for (std::size_t i = 0; i < m_shown; ++i)
        needed += widths[i];
    const int width = std::min(static_cast<int>(std::ceil(needed)), area.width());

    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    const auto device = [&](int logical, int from) {
        return from + static_cast<int>(std::lround((logical - from) * ratio));
    };
    const auto logical
        = [&](int pixels, int from) { return from + static_cast<int>(std::ceil((pixels - from) / ratio)); };
    const QRect screenPixels(QPoint(origin.x(), origin.y()),
        QPoint(device(screen->geometry().right() + 1, origin.x()) - 1,
            device(screen->geometry().bottom() + 1, origin.y()) - 1));
    std::optional<int> others;
    if (m_reservation != nullptr && windowHandle() != nullptr) {
        if (const auto pixels = m_reservation->topTakenByOthers(*windowHandle(), screenPixels))
            others = logical(*pixels, origin.y());
    }
    const int top = std::max(topEdge(area.top(), others, m_bandTop), screen->geometry().top());
    // Flush with the right edge in device pixels too: at a fractional ratio the rounded right
    // edge must not reach past the screen.
    int x = area.right() + 1 - width;
    while (x > area.left()
        && std::ceil(x * ratio) + std::ceil(width * ratio) > std::floor((area.right() + 1) * ratio))
        --x;
    if (width != this->width())
        setFixedWidth(width);
    if (pos() != QPoint(x, top))
        move(x, top);

    if (m_reservation != nullptr && windowHandle() != nullptr && !m_reseating) {
        const QRect band(QPoint(device(x, origin.x()), device(top, origin.y())),
            QPoint(device(x + width, origin.x()) - 1, device(top + barHeight, origin.y()) - 1));
        if (band != m_reserved) {
            m_reserved = band;
            m_bandTop = top;
            m_reservation->reserveTop(*windowHandle(), band);
        }
    }
    if (pixelRatio() != m_lastRatio)
        announceAppearance();
}

int StripStatusBar::topEdge(int workAreaTop, std::optional<int> othersTop, std::optional<int> ownTop)
{
    int top = workAreaTop;
    // Rounding to logical pixels may put the band's bottom a pixel off.
    if (ownTop && std::abs(workAreaTop - (*ownTop + barHeight)) <= 1)
        top = *ownTop;
    return othersTop ? std::max(top, *othersTop) : top;
}

QRect StripStatusBar::reservedBand() const
{
    return m_reserved.isEmpty() || !isVisible() ? QRect() : geometry();
}

void StripStatusBar::desktopPanelsChanged()
{
    // Placed again once the window manager has taken in the panels there are now.
    QTimer::singleShot(reseatDelay, this, &StripStatusBar::reseat);
}

void StripStatusBar::reseat()
{
    if (m_reservation == nullptr || windowHandle() == nullptr || m_reserved.isEmpty() || m_reseating) {
        placeOnScreen();
        return;
    }
    // A panel above the strip that went away changes no work area while the strip's own band
    // reaches down past it: without the band the work area shows what the others take (a
    // window manager that is slow to tell leaves the strip where it was).
    m_reseating = true;
    m_reservation->reserveTop(*windowHandle(), {});
    m_reserved = {};
    QTimer::singleShot(reseatDelay, this, [this] {
        m_reseating = false;
        placeOnScreen();
    });
}

void StripStatusBar::followScreens()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != m_screen) {
        if (m_screen)
            disconnect(m_screen, nullptr, this, nullptr);
        m_screen = primary;
        if (primary != nullptr) {
            connect(primary, &QScreen::availableGeometryChanged, this, &StripStatusBar::placeOnScreen);
            connect(primary, &QScreen::geometryChanged, this, &StripStatusBar::placeOnScreen);
            connect(primary, &QScreen::physicalDotsPerInchChanged, this, &StripStatusBar::placeOnScreen);
            connect(primary, &QScreen::logicalDotsPerInchChanged, this, &StripStatusBar::placeOnScreen);
        }
    }
    if (primary != nullptr && windowHandle() != nullptr && windowHandle()->screen() != primary)
        windowHandle()->setScreen(primary);
    desktopPanelsChanged();
    if (pixelRatio() != m_lastRatio)
        announceAppearance();
}

void StripStatusBar::announceAppearance()
{
    m_lastRatio = pixelRatio();
    for (const auto& item : m_items)
        emit item->appearanceChanged();
}

void StripStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal top = (barHeight - StatusItemRenderer::imageHeight) / 2;
    const qreal ratio = devicePixelRatioF();
    for (std::size_t i = 0; i < m_shown && i < m_items.size(); ++i) {
        const StatusItemImage& image = m_items[i]->image();
        if (image.image.isNull())
            continue;
        const QRectF slot = itemRect(i);
        // On whole device pixels, so that an image drawn at the screen's ratio is copied as it is.
        const qreal left = std::round((slot.left() + (slot.width() - image.widthPt) / 2) * ratio) / ratio;
        painter.drawImage(QRectF(QPointF(left, top), image.image.deviceIndependentSize()), image.image);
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
