#include "views/dashboard/PopoverPanelController.h"

#include "views/dashboard/LocalKeyMonitor.h"
#include "views/dashboard/PanelKeyboard.h"
#include "views/dashboard/PopoverBubbleContainer.h"
#include "views/dashboard/PopoverPlacement.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>

#include <cmath>
#include <utility>

namespace {

// How long after a press outside a host's report of the same click may come (a busy host, a
// loaded machine), and how far from the anchor the press may have landed.
constexpr int clickReportDelay = 1500; // ms
constexpr int anchorSlack = 4;

// The work area of the screen under the anchor, else of the primary screen.
std::optional<QRectF> visibleFrameAt(QPoint point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return std::nullopt;
    return QRectF(screen->availableGeometry());
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

PopoverPanelController::PopoverPanelController(GlobalInputMonitor& inputMonitor)
    : m_inputMonitor(inputMonitor)
{
}

PopoverPanelController::~PopoverPanelController()
{
    removeDismissMonitors();
}

void PopoverPanelController::configure(QWidget* rootView)
{
    // A window of its own above every other, placed by the program rather than the window
    // manager, that takes the keyboard when shown without raising the program's other windows.
    auto panel = std::make_unique<PopoverBubbleContainer>(rootView, nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
    panel->setObjectName(QStringLiteral("MirevalDashboardPanel"));
    panel->setWindowTitle(QStringLiteral("Mireval"));
    // Decided before the window exists: a visual with an alpha channel.
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->resize(
        static_cast<int>(PopoverPlacement::panelWidth), static_cast<int>(PopoverPlacement::initialHeight));
    // Made now, so the first show maps a window that exists.
    panel->winId();
    panel->setAttribute(Qt::WA_X11NetWmWindowTypeDropDownMenu);

    m_fade = new QPropertyAnimation(panel.get(), "windowOpacity", panel.get());
    m_fade->setDuration(fadeInMilliseconds);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(easeOut());
    m_panel = std::move(panel);
    followScreens();
}

void PopoverPanelController::followScreens()
{
    // A screen that changes under the shown panel would leave it where its item no longer is, or
    // off the screen; it is placed again once the status area has followed the change (queued).
    // The panel is the context: the connections go with it.
    QWidget* context = m_panel.get();
    const auto placeAgain = [this] {
        if (isShown())
            place();
    };
    const auto follow = [context, placeAgain](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, context, placeAgain, Qt::QueuedConnection);
        QObject::connect(
            screen, &QScreen::availableGeometryChanged, context, placeAgain, Qt::QueuedConnection);
    };
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context, follow);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context, placeAgain, Qt::QueuedConnection);
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, context, placeAgain, Qt::QueuedConnection);
}

bool PopoverPanelController::isShown() const
{
    return m_panel && m_panel->isVisible();
}

void PopoverPanelController::show(Anchor anchor)
{
    if (!m_panel)
        return;
    m_dismissedAt.reset();
    m_anchor = std::move(anchor);
    const bool compositing = m_inputMonitor.isCompositing();
    m_panel->setShapedToOutline(!compositing);
    place();

    m_fade->stop();
    // Without a compositor the opacity does nothing: the panel shows at once.
    m_panel->setWindowOpacity(compositing ? 0.0 : 1.0);
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    if (compositing)
        m_fade->start();

    removeDismissMonitors();
    installDismissMonitors();
}

void PopoverPanelController::place()
{
    const QRectF anchor(m_anchor ? m_anchor() : QRect());
    const PopoverPlacement placement = PopoverPlacement::place(
        anchor, visibleFrameAt(anchor.center().toPoint()), QRectF(m_ownBand ? m_ownBand() : QRect()));
    m_panel->setCaretOffset(placement.caretOffset);
    m_panel->setCaretBelow(placement.caretBelow);
    m_panel->setGeometry(QRect(static_cast<int>(std::lround(placement.frame.x())),
        static_cast<int>(std::lround(placement.frame.y())), static_cast<int>(PopoverPlacement::panelWidth),
        static_cast<int>(std::lround(placement.height))));
}

void PopoverPanelController::close()
{
    removeDismissMonitors();
    if (!isShown())
        return;
    m_fade->stop();
    m_panel->hide();
    if (m_onDidClose)
        m_onDidClose();
}

void PopoverPanelController::installDismissMonitors()
{
    m_globalMouseMonitor = m_inputMonitor.installMouseDownMonitor(
        [this](Qt::MouseButton button) { later([this, button] { closeIfPointerOutside(button); }); });
    m_localKeyMonitor
        = std::make_unique<LocalKeyMonitor>(Qt::Key_Escape, [this] { later([this] { close(); }); });
    m_panelKeyboard = std::make_unique<PanelKeyboard>(*m_panel);
}

void PopoverPanelController::removeDismissMonitors()
{
    if (m_globalMouseMonitor) {
        m_inputMonitor.remove(*m_globalMouseMonitor);
        m_globalMouseMonitor.reset();
    }
    m_localKeyMonitor.reset();
    m_panelKeyboard.reset();
}

void PopoverPanelController::closeIfPointerOutside(Qt::MouseButton button)
{
    // Where the pointer is now, not where it was pressed.
    const QPoint pointer = m_inputMonitor.pointerPosition();
    if (m_panel->frameGeometry().contains(pointer))
        return;
    close();
    // Only a left press is a click a host reports as activation; a right one opens the host's
    // menu, and the left click that follows it on the icon must open the panel.
    if (button != Qt::LeftButton)
        return;
    m_dismissedAt = pointer;
    m_dismissedUntil.setRemainingTime(clickReportDelay);
}

bool PopoverPanelController::toggle(Anchor anchor, const std::function<void()>& beforeShow)
{
    const std::optional<QPoint> dismissedAt = std::exchange(m_dismissedAt, std::nullopt);
    if (isShown()) {
        close();
        return false;
    }
    if (dismissedAt && !m_dismissedUntil.hasExpired() && anchor
        && anchor().adjusted(-anchorSlack, -anchorSlack, anchorSlack, anchorSlack).contains(*dismissedAt))
        return false;
    if (beforeShow)
        beforeShow();
    show(std::move(anchor));
    return isShown();
}

void PopoverPanelController::later(std::function<void()> work)
{
    // The panel is the context: a turn that comes after the controller (and with it the panel)
    // has gone does nothing.
    QMetaObject::invokeMethod(m_panel.get(), std::move(work), Qt::QueuedConnection);
}
