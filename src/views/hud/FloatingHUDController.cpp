/*
 * Keeps one HUD window and decides when it exists, how it looks and where it sits. show() builds
 * it on first use, then applies opacity, click-through and outline and corrects its position
 * before mapping it. The end of a drag, the loss of a screen and a changed work area lead to
 * keepOnScreen(), which collects the current work areas and leaves the choice of position to the
 * static keptInside(). The panel pointer stays null until the first show(), so code that can run
 * earlier tests it first.
 */
#include "views/hud/FloatingHUDController.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "platform/DesktopWindows.h"
#include "views/hud/FloatingHUDContentView.h"
#include "views/hud/FloatingHUDPanel.h"
#include "views/hud/HUDOpacity.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <limits>

FloatingHUDController::FloatingHUDController(MetricsStore& store, DesktopWindows& desktops, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_desktops(desktops)
{
    // The place the user left the window in stays while its screen does; a screen removed or
    // resized under it must not leave it where no one can reach it.
    for (QScreen* screen : QGuiApplication::screens())
        followScreen(screen);
    // The loop above reaches only the screens present now; one added later gets its geometry
    // connection here.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &FloatingHUDController::followScreen);
    // Qt emits this signal before it moves the lost screen's windows to the primary one. Queued,
    // the check runs after that move instead of being overridden by it.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &FloatingHUDController::keepOnScreen,
        Qt::QueuedConnection);
}

void FloatingHUDController::followScreen(QScreen* screen)
{
    connect(screen, &QScreen::availableGeometryChanged, this, &FloatingHUDController::keepOnScreen,
        Qt::QueuedConnection);
}

void FloatingHUDController::keepOnScreen()
{
    if (!m_panel)
        return;
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    const QRect frame(m_panel->pos(), m_panel->size());
    if (const QPoint kept = keptInside(frame, areas); kept != frame.topLeft())
        m_panel->move(kept);
}

FloatingHUDController::~FloatingHUDController() = default;

void FloatingHUDController::makePanel()
{
    // The panel stores both callbacks, so they hold a guarded pointer and do nothing once the
    // controller is gone.
    const QPointer<FloatingHUDController> self(this);
    m_panel = std::make_unique<FloatingHUDPanel>(m_store, m_desktops.isCompositing(), [self] {
        if (self)
            self->hide();
    });
    m_panel->setOnDragEnded([self](const QRect&) {
        if (self)
            self->keepOnScreen();
    });
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_panel->move(
        initialTopLeft(screen != nullptr ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt,
            m_panel->size()));
    // winId() forces the native window into being, so the request can be made before the first
    // show.
    m_desktops.showOnAllDesktops(m_panel->winId());
}

void FloatingHUDController::show()
{
    if (!m_panel)
        makePanel();
    // Repeated at each show, because settings and compositing can change while the window is
    // hidden. applyShape() uses the panel without a null test, so makePanel() must come first.
    applyWindowSettings();
    applyShape();
    // The screens may have changed while it was hidden.
    keepOnScreen();
    m_panel->show();
    m_panel->raise();
    // Once more now that it is mapped: a window manager takes a mapped window's desktops only
    // when asked.
    m_desktops.showOnAllDesktops(m_panel->winId());
    m_store.setHUDVisible(true);
}

void FloatingHUDController::hide()
{
    if (m_panel)
        m_panel->hide();
    m_store.setHUDVisible(false);
}

void FloatingHUDController::toggle()
{
    if (isPanelVisible())
        hide();
    else
        show();
}

bool FloatingHUDController::isPanelVisible() const
{
    return m_panel && m_panel->isVisible();
}

void FloatingHUDController::applyWindowSettings()
{
    if (!m_panel)
        return;
    const AppSettings& settings = m_store.settings();
    m_panel->setWindowOpacity(HUDOpacity::effective(settings.hudOpacity()));
    m_panel->setClickThrough(settings.hudClickThrough());
}

void FloatingHUDController::applyShape()
{
    // Without a compositing manager, or in a window made before one ran, the rounded corners
    // are cut out of the window itself.
    if (m_panel->testAttribute(Qt::WA_TranslucentBackground) && m_desktops.isCompositing()) {
        m_panel->clearMask();
        return;
    }
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(m_panel->size())), 16, 16);
    m_panel->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

QPoint FloatingHUDController::initialTopLeft(const std::optional<QRect>& workArea, const QSize& size)
{
    if (!workArea)
        return {0, 0};
    // For a work area at (0, 25), 1920 wide, and a window 300 wide, this gives x = 0 + 1920 - 300
    // - 20 = 1600 and y = 45.
    return {workArea->x() + workArea->width() - size.width() - screenMargin, workArea->y() + screenMargin};
}

QPoint FloatingHUDController::keptInside(const QRect& frame, const QList<QRect>& workAreas)
{
    if (workAreas.isEmpty())
        return frame.topLeft();
    // The areas are joined into one region so that a window straddling two adjoining screens
    // counts as inside.
    QRegion screens;
    for (const QRect& area : workAreas)
        screens += area;
    if (QRegion(frame).subtracted(screens).isEmpty())
        return frame.topLeft();
    // The area the window overlaps most, or the one nearest to its centre.
    const QRect* target = nullptr;
    qint64 bestOverlap = 0;
    for (const QRect& area : workAreas) {
        const QRect overlap = area.intersected(frame);
        const qint64 size = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        // The strict comparison skips areas with no overlap and lets the first of two equal ones
        // win.
        if (size > bestOverlap) {
            bestOverlap = size;
            target = &area;
        }
    }
    if (target == nullptr) {
        qint64 bestDistance = std::numeric_limits<qint64>::max();
        const QPoint centre = frame.center();
        for (const QRect& area : workAreas) {
            // The gap along one axis, zero when the centre lies within the area's span: for an
            // area from 0 to 1919 and a centre at 2000 it is 81. Squared distances suffice for
            // comparing, and 64 bits hold them.
            const qint64 dx = std::max({area.left() - centre.x(), 0, centre.x() - area.right()});
            const qint64 dy = std::max({area.top() - centre.y(), 0, centre.y() - area.bottom()});
            const qint64 distance = dx * dx + dy * dy;
            if (distance < bestDistance) {
                bestDistance = distance;
                target = &area;
            }
        }
    }
    const QRect& area = *target;
    // The lower bound is applied last so that it wins for an oversized window: 2000 wide in an
    // area 1920 wide at 0 gives at most -80, then 0. std::clamp would be undefined there, its
    // bounds being reversed.
    const int x = std::max(std::min(frame.x(), area.x() + area.width() - frame.width()), area.x());
    const int y = std::max(std::min(frame.y(), area.y() + area.height() - frame.height()), area.y());
    return {x, y};
}
