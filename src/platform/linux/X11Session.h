#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <string>
#include <initializer_list>
#include <string_view>
#include <vector>

// The few questions the X11 backends ask of the program's own connection to the X server. Main
// thread only, like the connection Qt made.
class X11Session {
public:
    X11Session() = delete;

    // Whether an X server answers on `displayName` ("host:display.screen"; $DISPLAY when empty)
    // and lets this user in: a connection of its own, closed again at once.
    static bool isReachable(const std::string& displayName);
    // Qt's connection; nothing when the program does not run on X11.
    static xcb_connection_t* connection();
    // The screen of $DISPLAY ("host:display.screen"), the one the connection uses.
    static int screenNumber();
    // The root window of that screen.
    static xcb_window_t rootWindow(xcb_connection_t* connection);
    // The atom of `name`, made if new; none when the server does not answer.
    static xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name);
    // The atoms of `names` in their order, asked for together: one wait for all the replies.
    static std::vector<xcb_atom_t> internAtoms(
        xcb_connection_t* connection, std::initializer_list<std::string_view> names);
    // A property of 32-bit values of `type` (at most `longest` of them); empty when absent or of
    // another type.
    static std::vector<uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window,
        xcb_atom_t property, xcb_atom_t type, uint32_t longest);
    // The window that owns `selection`; none when nobody does.
    static xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection);
    // The same in two halves, so that several requests go out before the first reply is awaited:
    // the request, then its reply (read once).
    static xcb_get_property_cookie_t askCardinals(xcb_connection_t* connection, xcb_window_t window,
        xcb_atom_t property, xcb_atom_t type, uint32_t longest);
    static std::vector<uint32_t> cardinals(
        xcb_connection_t* connection, xcb_get_property_cookie_t asked, xcb_atom_t type);
    // A client message of 32-bit values about `window` to the window manager, through the root
    // window as the desktop's conventions ask.
    static void sendToRoot(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
        const std::array<uint32_t, 5>& data);
    // Whether a compositing manager runs on the screen: it owns the screen's _NET_WM_CM_S<n>.
    static bool isCompositing(xcb_connection_t* connection);
};
