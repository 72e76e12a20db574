/*
 * Keeps m_owner equal to the window that holds the tray selection and emits changed() when the
 * holder differs from the last one seen. The constructor finds the atoms, installs the event
 * filter and reads the owner once. From then on two events lead back to readOwner(): a manager's
 * announcement and the destruction of the watched window. There is no polling, so each new owner
 * has to be watched as soon as it is found.
 */
#include "platform/linux/LinuxEmbeddingTray.h"

#include "platform/linux/X11Session.h"

#include <QCoreApplication>

#include <cstdlib>
#include <string>

LinuxEmbeddingTray::LinuxEmbeddingTray(QObject* parent)
    : EmbeddingTray(parent)
    , m_connection(X11Session::connection())
{
    // Without a connection or the atoms no filter is installed and m_owner stays XCB_WINDOW_NONE,
    // so isThere() is false for good.
    if (m_connection == nullptr)
        return;
    m_manager = X11Session::internAtom(m_connection, "MANAGER");
    m_selection = X11Session::internAtom(
        m_connection, "_NET_SYSTEM_TRAY_S" + std::to_string(X11Session::screenNumber()));
    if (m_manager == XCB_ATOM_NONE || m_selection == XCB_ATOM_NONE)
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    readOwner();
}

LinuxEmbeddingTray::~LinuxEmbeddingTray()
{
    // Qt ignores the removal of a filter that was never installed, so the early returns of the
    // constructor need no flag.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool LinuxEmbeddingTray::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events made with SendEvent, as manager announcements are; unmasked, they
    // would miss their case.
    switch (event->response_type & 0x7F) {
    case XCB_CLIENT_MESSAGE: {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        // Managers of other selections announce themselves with the same message type; the second
        // data word names the selection taken.
        if (client->type == m_manager && client->format == 32 && client->data.data32[1] == m_selection)
            readOwner();
        break;
    }
    case XCB_DESTROY_NOTIFY:
        if (static_cast<const xcb_destroy_notify_event_t*>(message)->window == m_owner)
            readOwner();
        break;
    default:
        break;
    }
    // Qt sees every event as well: its own tray icons follow the tray themselves.
    return false;
}

void LinuxEmbeddingTray::readOwner()
{
    xcb_window_t owner = X11Session::selectionOwner(m_connection, m_selection);
    // A tray that goes as it is looked at leaves no window to watch: asked once more.
    for (int attempt = 0; attempt < 3 && owner != XCB_WINDOW_NONE && !watch(owner); ++attempt)
        owner = X11Session::selectionOwner(m_connection, m_selection);
    if (owner == m_owner)
        return;
    m_owner = owner;
    emit changed();
}

bool LinuxEmbeddingTray::watch(xcb_window_t window)
{
    // Its departure comes as the destruction of its window; the events this connection (Qt's)
    // already takes from it stay.
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
    if (attributes == nullptr)
        return false;
    // Setting an event mask replaces this client's whole mask for the window, hence the OR with
    // the present one.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(attributes);
    // The checked request waits for the server's answer, so a window destroyed since the
    // attributes were read shows up here as an error.
    xcb_generic_error_t* error = xcb_request_check(
        m_connection, xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &mask));
    const bool watched = error == nullptr;
    std::free(error);
    return watched;
}
