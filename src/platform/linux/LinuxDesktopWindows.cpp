#include "platform/linux/LinuxDesktopWindows.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t allDesktops = 0xFFFFFFFF;

xcb_connection_t* connection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t {XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The screen number of $DISPLAY (":1.0" is screen 0).
int screenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int number = display.mid(dot + 1).toInt(&ok);
    return ok && number >= 0 ? number : 0;
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = screenNumber(); i > 0 && it.rem > 1; --i)
        xcb_screen_next(&it);
    return it.data->root;
}

std::vector<uint32_t> cardinals(
    xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, property, type, 0, 64);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    std::vector<uint32_t> values;
    if (reply != nullptr && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, std::array<uint32_t, 5> data)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::memcpy(message.data.data32, data.data(), sizeof(message.data.data32));
    xcb_send_event(c, 0, rootWindow(c),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
}

// A window not yet mapped carries the desktop itself; a mapped one asks the window manager. Both
// are done, since the caller cannot know whether the window manager has mapped it yet: the
// manager reads the property when it maps the window and ignores the message before.
void placeOnDesktop(xcb_connection_t* c, xcb_window_t window, uint32_t desktop)
{
    const xcb_atom_t wmDesktop = internAtom(c, "_NET_WM_DESKTOP");
    if (wmDesktop == XCB_ATOM_NONE)
        return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, wmDesktop, XCB_ATOM_CARDINAL, 32, 1, &desktop);
    sendToRoot(c, window, wmDesktop, {desktop, 1, 0, 0, 0});
}

} // namespace

void LinuxDesktopWindows::showOnAllDesktops(quintptr windowId)
{
    xcb_connection_t* c = connection();
    if (c == nullptr || windowId == 0)
        return;
    const auto window = static_cast<xcb_window_t>(windowId);
    placeOnDesktop(c, window, allDesktops);

    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = internAtom(c, "_NET_WM_STATE_STICKY");
    if (state != XCB_ATOM_NONE && sticky != XCB_ATOM_NONE) {
        std::vector<uint32_t> atoms = cardinals(c, window, state, XCB_ATOM_ATOM);
        if (std::find(atoms.begin(), atoms.end(), sticky) == atoms.end()) {
            atoms.push_back(sticky);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                static_cast<uint32_t>(atoms.size()), atoms.data());
        }
        sendToRoot(c, window, state, {1 /* add */, sticky, 0, 1, 0});
    }
    xcb_flush(c);
}

void LinuxDesktopWindows::moveToCurrentDesktop(quintptr windowId)
{
    xcb_connection_t* c = connection();
    if (c == nullptr || windowId == 0)
        return;
    const xcb_atom_t current = internAtom(c, "_NET_CURRENT_DESKTOP");
    if (current == XCB_ATOM_NONE)
        return;
    const std::vector<uint32_t> desktop = cardinals(c, rootWindow(c), current, XCB_ATOM_CARDINAL);
    if (desktop.empty())
        return;
    placeOnDesktop(c, static_cast<xcb_window_t>(windowId), desktop.front());
    xcb_flush(c);
}

bool LinuxDesktopWindows::isCompositing() const
{
    xcb_connection_t* c = connection();
    if (c == nullptr)
        return true;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber());
    const xcb_atom_t selection = internAtom(c, name.constData());
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply
        = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}
