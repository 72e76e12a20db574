/*
 * Turns X events into a colour preference. The constructor interns the atoms, installs the event
 * filter and calls followManager(), which looks up the selection's owner, subscribes to its window
 * and hands over to read(); that fetches and parses the property and passes the result to apply(),
 * which stores it and emits the signal. Later events enter through nativeEventFilter(), which goes
 * back to followManager() when the owner may have changed and to read() when just the property
 * did. m_manager ties these steps together, with XCB_WINDOW_NONE standing for no manager to
 * follow.
 */
#include "platform/linux/LinuxXSettingsColorScheme.h"

#include "platform/linux/X11Session.h"
#include "platform/linux/XSettingsBlob.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace {

// Far more than any desktop publishes; a larger blob is not read.
constexpr std::uint32_t longestBlob = 256 * 1024;

// Adds `mask` to the events this client takes from `window`, keeping those Qt selected; false
// when the window is gone.
bool addEvents(xcb_connection_t* connection, xcb_window_t window, std::uint32_t mask)
{
    xcb_get_window_attributes_reply_t* attributes
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (attributes == nullptr)
        return false;
    // The server replaces a client's event mask as a whole, so the new bits are joined to those
    // already selected; sending `mask` alone would cut off the earlier ones.
    const std::uint32_t events = attributes->your_event_mask | mask;
    std::free(attributes);
    // Checked, so that a window gone meanwhile is no error in Qt's event stream.
    std::free(xcb_request_check(
        connection, xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &events)));
    return true;
}

} // namespace

LinuxXSettingsColorScheme::LinuxXSettingsColorScheme(QObject* parent)
    : DesktopColorScheme(parent)
    , m_connection(X11Session::connection())
{
    if (m_connection == nullptr)
        return;
    m_root = X11Session::rootWindow(m_connection);
    // The selection is per screen: screen 0 gives "_XSETTINGS_S0".
    m_selection
        = X11Session::internAtom(m_connection, "_XSETTINGS_S" + std::to_string(X11Session::screenNumber()));
    m_settingsAtom = X11Session::internAtom(m_connection, "_XSETTINGS_SETTINGS");
    m_managerAtom = X11Session::internAtom(m_connection, "MANAGER");
    if (m_selection == XCB_ATOM_NONE || m_settingsAtom == XCB_ATOM_NONE || m_managerAtom == XCB_ATOM_NONE) {
        // The destructor takes a null connection to mean that no filter was installed.
        m_connection = nullptr;
        return;
    }
    // A manager that starts later says so to the root window's structure listeners.
    addEvents(m_connection, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Looked up after subscribing to the root window, so a manager that starts in between is still
    // announced by an event.
    followManager();
}

LinuxXSettingsColorScheme::~LinuxXSettingsColorScheme()
{
    if (m_connection != nullptr && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void LinuxXSettingsColorScheme::followManager()
{
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
    // A failed request counts as no owner.
    m_manager = owner != nullptr ? owner->owner : xcb_window_t {XCB_WINDOW_NONE};
    std::free(owner);
    // Its settings' changes, and its end.
    if (m_manager != XCB_WINDOW_NONE
        && !addEvents(
            m_connection, m_manager, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY))
        m_manager = XCB_WINDOW_NONE;
    // Read after subscribing, so a change made in between arrives as an event and causes another
    // read. Without a manager this call resets the preference to none.
    read();
}

void LinuxXSettingsColorScheme::read()
{
    if (m_manager == XCB_WINDOW_NONE) {
        apply(Preference::none);
        return;
    }
    // The length is counted in 32-bit units, hence the division: 262144 bytes are requested as
    // 65536 units.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, m_manager, m_settingsAtom, m_settingsAtom, 0, longestBlob / 4),
        nullptr);
    if (reply == nullptr)
        return;
    // Bytes left over mean that the property exceeds the limit, and a truncated blob is not
    // parsed. A missing property answers with format 0 and is skipped too, which keeps the last
    // preference.
    if (reply->format == 8 && reply->bytes_after == 0) {
        const QByteArrayView blob(
            static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        if (const std::optional<XSettingsBlob> settings = XSettingsBlob::parse(blob))
            apply(settings->themePreference());
    }
    // Freed after parsing because the blob is a view into the reply's memory.
    std::free(reply);
}

bool LinuxXSettingsColorScheme::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, so it is masked off: 0xa1 becomes 0x21,
    // which is XCB_CLIENT_MESSAGE.
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* announced = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // The second data word names the selection that was taken, so managers of other selections
        // are ignored.
        if (announced->window == m_root && announced->type == m_managerAtom && announced->format == 32
            && announced->data.data32[1] == m_selection)
            followManager();
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (changed->window == m_manager && m_manager != XCB_WINDOW_NONE && changed->atom == m_settingsAtom)
            read();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (destroyed->window == m_manager && m_manager != XCB_WINDOW_NONE) {
            m_manager = XCB_WINDOW_NONE;
            // Another manager may have taken over already.
            followManager();
        }
        break;
    }
    default:
        break;
    }
    // Qt sees every event as well.
    return false;
}

void LinuxXSettingsColorScheme::apply(Preference preference)
{
    if (preference == m_preference)
        return;
    // Stored before the signal, so that a slot asking for preference() gets the new value.
    m_preference = preference;
    emit preferenceChanged();
}
