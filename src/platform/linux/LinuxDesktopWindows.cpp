#include "platform/linux/LinuxDesktopWindows.h"

#include "platform/linux/X11Session.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t allDesktops = 0xFFFFFFFF;

// A window not yet mapped carries the desktop itself; a mapped one asks the window manager. Both
// are done, since the caller cannot know whether the window manager has mapped it yet: the
// manager reads the property when it maps the window and ignores the message before.
void placeOnDesktop(xcb_connection_t* c, xcb_window_t window, uint32_t desktop)
{
    const xcb_atom_t wmDesktop = X11Session::internAtom(c, "_NET_WM_DESKTOP");
    if (wmDesktop == XCB_ATOM_NONE)
        return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, wmDesktop, XCB_ATOM_CARDINAL, 32, 1, &desktop);
    X11Session::sendToRoot(c, window, wmDesktop, {desktop, 1, 0, 0, 0});
}

} // namespace

void LinuxDesktopWindows::showOnAllDesktops(quintptr windowId)
{
    xcb_connection_t* c = X11Session::connection();
    if (c == nullptr || windowId == 0)
        return;
    const auto window = static_cast<xcb_window_t>(windowId);
    placeOnDesktop(c, window, allDesktops);

    const xcb_atom_t state = X11Session::internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = X11Session::internAtom(c, "_NET_WM_STATE_STICKY");
    if (state != XCB_ATOM_NONE && sticky != XCB_ATOM_NONE) {
        std::vector<uint32_t> atoms = X11Session::cardinals(c, window, state, XCB_ATOM_ATOM, 64);
        if (std::find(atoms.begin(), atoms.end(), sticky) == atoms.end()) {
            atoms.push_back(sticky);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                static_cast<uint32_t>(atoms.size()), atoms.data());
        }
        X11Session::sendToRoot(c, window, state, {1 /* add */, sticky, 0, 1, 0});
    }
    xcb_flush(c);
}

void LinuxDesktopWindows::moveToCurrentDesktop(quintptr windowId)
{
    xcb_connection_t* c = X11Session::connection();
    if (c == nullptr || windowId == 0)
        return;
    const xcb_atom_t current = X11Session::internAtom(c, "_NET_CURRENT_DESKTOP");
    if (current == XCB_ATOM_NONE)
        return;
    const std::vector<uint32_t> desktop
        = X11Session::cardinals(c, X11Session::rootWindow(c), current, XCB_ATOM_CARDINAL, 1);
    if (desktop.empty())
        return;
    placeOnDesktop(c, static_cast<xcb_window_t>(windowId), desktop.front());
    xcb_flush(c);
}

bool LinuxDesktopWindows::isCompositing() const
{
    xcb_connection_t* c = X11Session::connection();
    if (c == nullptr)
        return true;
    return X11Session::isCompositing(c);
}
