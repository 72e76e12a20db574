/*
 * Works with the X11 strut properties in both directions: it sets or removes them on the
 * application's own window, and reads those of other windows to find the first free row at the top
 * of a screen. Each method takes the connection from X11Session and gives up early when there is
 * none. The class keeps no state of its own between calls.
 */
#include "platform/linux/LinuxPanelReservation.h"

#include "platform/linux/X11Session.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

std::optional<int> LinuxPanelReservation::topTakenByOthers(const QWindow& window, const QRect& screen) const
{
    xcb_connection_t* connection = X11Session::connection();
    if (connection == nullptr)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Asked only when the strip is placed: on a change of its width, the screens or the panels.
    const xcb_atom_t clientList = X11Session::internAtom(connection, "_NET_CLIENT_LIST");
    const xcb_atom_t partial = X11Session::internAtom(connection, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t plain = X11Session::internAtom(connection, "_NET_WM_STRUT");
    const std::vector<uint32_t> clients
        = X11Session::cardinals(connection, root, clientList, XCB_ATOM_WINDOW, 4096);
    if (clients.empty())
        return std::nullopt; // no window manager keeps a list
    const auto own = static_cast<xcb_window_t>(window.winId());
    // Starts at the screen's own top and can only grow, so the deepest strut wins whatever the
    // order of the clients: depths of 30 and 48 give 48.
    int top = screen.top();
    for (const uint32_t client : clients) {
        // Without this the band the window reserved earlier would count as taken and push the
        // window down when it is placed again.
        if (client == own)
            continue;
        std::vector<uint32_t> strut
            = X11Session::cardinals(connection, client, partial, XCB_ATOM_CARDINAL, 12);
        if (strut.size() < 12) {
            strut = X11Session::cardinals(connection, client, plain, XCB_ATOM_CARDINAL, 4);
            if (strut.size() < 4)
                continue;
            // A plain strut spans the whole top edge.
            strut.resize(12, 0);
            strut[8] = 0;
            // The columns are compared as 64-bit values below, so this stays a far right end
            // instead of turning negative.
            strut[9] = std::numeric_limits<uint32_t>::max();
        }
        // The depth is also the first free row: 30 covers rows 0 to 29. For a screen on rows 1080
        // to 2159 a depth of 1110 counts, while for the screen above it the same depth runs past
        // the bottom and is passed over.
        const auto bottom = static_cast<int>(strut[2]);
        const bool overScreen = static_cast<qint64>(strut[8]) <= screen.right()
            && static_cast<qint64>(strut[9]) >= screen.left();
        // Bands measured from the top of the whole desktop; only those reaching into this screen.
        if (bottom > 0 && overScreen && bottom > top && bottom < screen.bottom())
            top = bottom;
    }
    return top;
}

bool LinuxPanelReservation::keepsPanels() const
{
    xcb_connection_t* connection = X11Session::connection();
    if (connection == nullptr)
        return true;
    const std::vector<uint32_t> supported
        = X11Session::cardinals(connection, X11Session::rootWindow(connection),
            X11Session::internAtom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    if (supported.empty())
        return true;
    const xcb_atom_t partial = X11Session::internAtom(connection, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t plain = X11Session::internAtom(connection, "_NET_WM_STRUT");
    return std::ranges::any_of(supported, [&](uint32_t atom) { return atom == partial || atom == plain; });
}

void LinuxPanelReservation::reserveTop(QWindow& window, const QRect& band)
{
    xcb_connection_t* connection = X11Session::connection();
    if (connection == nullptr)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t partial = X11Session::internAtom(connection, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t plain = X11Session::internAtom(connection, "_NET_WM_STRUT");
    // An empty band withdraws the reservation. Both properties go, since one left behind could
    // still hold the space.
    if (band.isEmpty()) {
        xcb_delete_property(connection, id, partial);
        xcb_delete_property(connection, id, plain);
        xcb_flush(connection);
        return;
    }
    // left, right, top, bottom; then the start and end of each edge's band: the top band spans
    // the window's columns and reaches down to its bottom edge.
    const auto top = static_cast<uint32_t>(band.bottom() + 1);
    // A band 1920 wide and 30 high at the origin has bottom() 29, so the depth is 30 and the
    // columns run from 0 to 1919, both ends included.
    const std::array<uint32_t, 12> values {0, 0, top, 0, 0, 0, 0, 0, static_cast<uint32_t>(band.left()),
        static_cast<uint32_t>(band.right()), 0, 0};
    xcb_change_property(
        connection, XCB_PROP_MODE_REPLACE, id, partial, XCB_ATOM_CARDINAL, 32, 12, values.data());
    xcb_change_property(
        connection, XCB_PROP_MODE_REPLACE, id, plain, XCB_ATOM_CARDINAL, 32, 4, values.data());
    // xcb queues requests and nothing here waits for a reply, so the change could otherwise stay
    // in the buffer.
    xcb_flush(connection);
}
