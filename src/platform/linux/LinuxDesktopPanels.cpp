#include "platform/linux/LinuxDesktopPanels.h"

#include "platform/linux/X11Session.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

std::vector<QRect> LinuxDesktopPanels::otherDocks() const
{
    std::vector<QRect> docks;
    xcb_connection_t* connection = X11Session::connection();
    if (connection == nullptr)
        return docks;
    const xcb_window_t root = X11Session::rootWindow(connection);
    const xcb_atom_t dock = X11Session::internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_atom_t type = X11Session::internAtom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t pid = X11Session::internAtom(connection, "_NET_WM_PID");
    const std::vector<uint32_t> clients = X11Session::cardinals(
        connection, root, X11Session::internAtom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
    const auto own = static_cast<uint32_t>(getpid());
    for (const uint32_t client : clients) {
        const std::vector<uint32_t> types
            = X11Session::cardinals(connection, client, type, XCB_ATOM_ATOM, 16);
        if (std::find(types.begin(), types.end(), dock) == types.end())
            continue;
        const std::vector<uint32_t> owner
            = X11Session::cardinals(connection, client, pid, XCB_ATOM_CARDINAL, 1);
        if (!owner.empty() && owner.front() == own)
            continue;
        xcb_get_geometry_reply_t* geometry
            = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, client), nullptr);
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, client, root, 0, 0), nullptr);
        if (geometry != nullptr && origin != nullptr && geometry->width > 0 && geometry->height > 0)
            docks.emplace_back(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(origin);
    }
    return docks;
}
