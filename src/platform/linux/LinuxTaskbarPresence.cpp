/*
 * Keeps the skip-taskbar and skip-pager entries of _NET_WM_STATE in step with one flag for
 * ordinary windows and dialogs. setShown() stores the flag and applies it to the windows that
 * already exist; the application-wide event filter applies the same flag to a widget at its show
 * event. Both paths end in apply(), which changes nothing without an X11 connection.
 */
#include "platform/linux/LinuxTaskbarPresence.h"

#include "platform/linux/X11Session.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

bool isOrdinaryWindow(const QWidget& widget)
{
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() && (type == Qt::Window || type == Qt::Dialog);
}

} // namespace

LinuxTaskbarPresence::LinuxTaskbarPresence(QObject* parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

void LinuxTaskbarPresence::setShown(bool shown)
{
    m_shown = shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A widget has no window handle until its native window is first needed; its show event
        // picks up the flag later.
        if (isOrdinaryWindow(*widget) && widget->windowHandle() != nullptr)
            apply(*widget->windowHandle());
    }
}

bool LinuxTaskbarPresence::eventFilter(QObject* watched, QEvent* event)
{
    // A widget's show event comes before its window is mapped, so the state is in place when
    // the window manager first sees it.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isOrdinaryWindow(*widget) && widget->windowHandle() != nullptr)
            apply(*widget->windowHandle());
    }
    // The event is only observed: returning true would keep it from the widget.
    return false;
}

void LinuxTaskbarPresence::apply(QWindow& window) const
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return;
    const xcb_atom_t state = X11Session::internAtom(connection, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 2> skips {X11Session::internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
        X11Session::internAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || skips[0] == XCB_ATOM_NONE || skips[1] == XCB_ATOM_NONE)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());

    if (window.isVisible()) {
        // A mapped window's state belongs to the window manager: ask it.
        X11Session::sendToRoot(connection, id, state,
            {m_shown ? 0U : 1U /* remove : add */, skips[0], skips[1], 1 /* from an ordinary application */,
                0});
    } else {
        // Before mapping the window carries the state itself.
        std::vector<xcb_atom_t> atoms = X11Session::cardinals(connection, id, state, XCB_ATOM_ATOM, 64);
        // Taking both atoms out first avoids duplicates and keeps the window's other states, which
        // the replacing write below would otherwise lose.
        std::erase_if(atoms, [&](xcb_atom_t atom) { return atom == skips[0] || atom == skips[1]; });
        if (!m_shown)
            atoms.insert(atoms.end(), skips.begin(), skips.end());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
            static_cast<uint32_t>(atoms.size()), atoms.data());
    }
    // xcb queues requests, so without a flush the change could wait for some later traffic.
    xcb_flush(connection);
}
