/*
 * Wraps the xcb requests of the X11 backends in calls that return plain values. Most of them work
 * on a connection passed in, while isReachable opens and closes one of its own. A request returns
 * a cookie at once and the wait comes with fetching its reply, which internAtoms and the
 * askCardinals and cardinals pair use to save round trips. Replies are heap memory, freed here
 * once their values are copied out, and a missing one becomes none or an empty list.
 */
#include "platform/linux/X11Session.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

bool X11Session::isReachable(const std::string& displayName)
{
    // xcb_connect returns an object even when it fails, never null, so the error has to be asked
    // for and the object disconnected in both cases.
    xcb_connection_t* connection = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

xcb_connection_t* X11Session::connection()
{
    // The native interface is null when Qt runs on another platform, such as Wayland.
    auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

int X11Session::screenNumber()
{
    int screen = 0;
    int display = 0;
    char* host = nullptr;
    // A null name stands for $DISPLAY; ":0.1" gives display 0 and screen 1. The host string is
    // allocated by xcb and has to be freed although only the screen is wanted.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        return 0;
    std::free(host);
    return screen;
}

xcb_window_t X11Session::rootWindow(xcb_connection_t* connection)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Stops at the last screen when the number is too high: with two screens, number 5 steps once,
    // rem falls to 1 and the second screen is taken.
    for (int i = screenNumber(); i > 0 && it.rem > 1; --i)
        xcb_screen_next(&it);
    return it.data->root;
}

xcb_atom_t X11Session::internAtom(xcb_connection_t* connection, std::string_view name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t {XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

xcb_window_t X11Session::selectionOwner(xcb_connection_t* connection, xcb_atom_t selection)
{
    // internAtom gives none when it fails, and the server would answer a question about that atom
    // with an error.
    if (selection == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    xcb_get_selection_owner_reply_t* reply
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t owner = reply != nullptr ? reply->owner : xcb_window_t {XCB_WINDOW_NONE};
    std::free(reply);
    return owner;
}

bool X11Session::isCompositing(xcb_connection_t* connection)
{
    const xcb_atom_t selection = internAtom(connection, "_NET_WM_CM_S" + std::to_string(screenNumber()));
    return selectionOwner(connection, selection) != XCB_WINDOW_NONE;
}

std::vector<xcb_atom_t> X11Session::internAtoms(
    xcb_connection_t* connection, std::initializer_list<std::string_view> names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const std::string_view name : names)
        cookies.push_back(
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()));
    std::vector<xcb_atom_t> atoms;
    atoms.reserve(names.size());
    // Replies are fetched only after all requests are made. A failed one still adds an entry, so
    // that atoms and names keep the same positions.
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        atoms.push_back(reply != nullptr ? reply->atom : xcb_atom_t {XCB_ATOM_NONE});
        std::free(reply);
    }
    return atoms;
}

std::vector<uint32_t> X11Session::cardinals(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t longest)
{
    return cardinals(connection, askCardinals(connection, window, property, type, longest), type);
}

xcb_get_property_cookie_t X11Session::askCardinals(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t longest)
{
    // The offset 0 and `longest` count 32-bit units, not bytes; the first 0 leaves the property in
    // place after the read.
    return xcb_get_property(connection, 0, window, property, type, 0, longest);
}

std::vector<uint32_t> X11Session::cardinals(
    xcb_connection_t* connection, xcb_get_property_cookie_t asked, xcb_atom_t type)
{
    std::vector<uint32_t> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, asked, nullptr);
    // An absent property is answered with format 0, and one of another type with its actual type
    // and no value, so both end up empty.
    if (reply != nullptr && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 of them make three values.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

void X11Session::sendToRoot(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type, const std::array<uint32_t, 5>& data)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::memcpy(message.data.data32, data.data(), sizeof(message.data.data32));
    // The masks choose the receivers: clients that selected either of them on the root window, as
    // a window manager does. The window concerned travels inside the message.
    xcb_send_event(connection, 0, rootWindow(connection),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
}
