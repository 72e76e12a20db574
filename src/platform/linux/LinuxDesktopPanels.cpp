#include "platform/linux/LinuxDesktopPanels.h"

#include "platform/linux/X11Session.h"

#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace {

struct DockRequests {
    xcb_window_t client;
    xcb_get_property_cookie_t types;
    xcb_get_property_cookie_t owner;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
};

} // namespace

LinuxDesktopPanels::LinuxDesktopPanels()
    : m_connection(X11Session::connection())
{
    if (m_connection == nullptr)
        return;
    m_root = X11Session::rootWindow(m_connection);
    const std::vector<xcb_atom_t> atoms = X11Session::internAtoms(
        m_connection, {"_NET_CLIENT_LIST", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_PID"});
    m_clientList = atoms[0];
    m_windowType = atoms[1];
    m_dockType = atoms[2];
    m_pid = atoms[3];
    // Qt selects the root window's property changes itself; should it not, they are added to
    // what it selected, so that a new client list reaches us.
    xcb_get_window_attributes_reply_t* root = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr);
    if (root != nullptr && (root->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE) == 0) {
        const uint32_t mask = root->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    }
    std::free(root);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

LinuxDesktopPanels::~LinuxDesktopPanels()
{
    if (m_connection == nullptr)
        return;
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

std::vector<QRect> LinuxDesktopPanels::otherDocks() const
{
    if (m_connection == nullptr)
        return {};
    if (!m_docks)
        m_docks = readDocks();
    return *m_docks;
}

std::vector<QRect> LinuxDesktopPanels::readDocks() const
{
    // Every question goes out before the first answer is awaited: two waits in all, rather
    // than four for each client.
    const std::vector<uint32_t> clients
        = X11Session::cardinals(m_connection, m_root, m_clientList, XCB_ATOM_WINDOW, 4096);
    std::vector<DockRequests> asked;
    asked.reserve(clients.size());
    for (const uint32_t client : clients) {
        asked.push_back(
            {client, X11Session::askCardinals(m_connection, client, m_windowType, XCB_ATOM_ATOM, 16),
                X11Session::askCardinals(m_connection, client, m_pid, XCB_ATOM_CARDINAL, 1),
                xcb_get_geometry(m_connection, client),
                xcb_translate_coordinates(m_connection, client, m_root, 0, 0)});
    }
    const auto own = static_cast<uint32_t>(getpid());
    std::vector<QRect> docks;
    std::vector<uint32_t> watched;
    for (const DockRequests& request : asked) {
        // Every reply is read, also those of clients passed over, so that none is left queued.
        const std::vector<uint32_t> types = X11Session::cardinals(m_connection, request.types, XCB_ATOM_ATOM);
        const std::vector<uint32_t> owner
            = X11Session::cardinals(m_connection, request.owner, XCB_ATOM_CARDINAL);
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(m_connection, request.geometry, nullptr);
        xcb_translate_coordinates_reply_t* origin
            = xcb_translate_coordinates_reply(m_connection, request.origin, nullptr);
        const bool isDock = std::find(types.begin(), types.end(), m_dockType) != types.end();
        const bool isOwn = !owner.empty() && owner.front() == own;
        if (isDock && !isOwn && geometry != nullptr && origin != nullptr && geometry->width > 0
            && geometry->height > 0) {
            docks.emplace_back(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        }
        if (isDock && !isOwn)
            watched.push_back(request.client);
        std::free(geometry);
        std::free(origin);
    }
    // A dock that moves, resizes, hides or closes tells us (its structure events); the selection
    // is ours alone and leaves the panel's own untouched.
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (const uint32_t dock : watched) {
        if (std::find(m_watched.begin(), m_watched.end(), dock) == m_watched.end())
            xcb_change_window_attributes(m_connection, dock, XCB_CW_EVENT_MASK, &structure);
    }
    xcb_flush(m_connection);
    m_watched = std::move(watched);
    return docks;
}

bool LinuxDesktopPanels::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_docks || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The window a structure event tells of (the same field in each of these events).
    std::optional<xcb_window_t> window;
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (notify->window == m_root && notify->atom == m_clientList)
            m_docks.reset();
        break;
    }
    case XCB_CONFIGURE_NOTIFY:
        window = static_cast<const xcb_configure_notify_event_t*>(message)->window;
        break;
    case XCB_UNMAP_NOTIFY:
        window = static_cast<const xcb_unmap_notify_event_t*>(message)->window;
        break;
    case XCB_MAP_NOTIFY:
        window = static_cast<const xcb_map_notify_event_t*>(message)->window;
        break;
    case XCB_DESTROY_NOTIFY:
        window = static_cast<const xcb_destroy_notify_event_t*>(message)->window;
        break;
    default:
        break;
    }
    if (window && std::find(m_watched.begin(), m_watched.end(), *window) != m_watched.end())
        m_docks.reset();
    // Qt sees every event as before.
    return false;
}
