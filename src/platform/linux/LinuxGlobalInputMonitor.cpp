#include "platform/linux/LinuxGlobalInputMonitor.h"

#include "platform/linux/X11Session.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace {

// XInput2 button numbers of the left and the right button.
constexpr std::uint32_t leftButton = 1;
constexpr std::uint32_t rightButton = 3;

} // namespace

LinuxGlobalInputMonitor::LinuxGlobalInputMonitor()
{
    m_connection = X11Session::connection();
    if (m_connection == nullptr)
        return;

    m_root = X11Session::rootWindow(m_connection);

    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (extension == nullptr || extension->present == 0)
        return;
    m_xinputOpcode = extension->major_opcode;
    // Qt has announced its XInput2 version on this connection already, and the server refuses a
    // lower one; raw presses during grabs need 2.1, which any server of the last decade has.
    const xcb_input_xi_query_version_cookie_t cookie = xcb_input_xi_query_version(m_connection, 2, 2);
    xcb_generic_error_t* error = nullptr;
    xcb_input_xi_query_version_reply_t* reply
        = xcb_input_xi_query_version_reply(m_connection, cookie, &error);
    m_hasXInput
        = (reply != nullptr
              && (reply->major_version > 2 || (reply->major_version == 2 && reply->minor_version >= 1)))
        || (error != nullptr && error->error_code == XCB_VALUE);
    std::free(reply);
    std::free(error);
    if (m_hasXInput)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

LinuxGlobalInputMonitor::~LinuxGlobalInputMonitor()
{
    if (m_selected)
        selectRawPresses(false);
    if (m_hasXInput) {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }
}

std::optional<GlobalInputMonitor::Token> LinuxGlobalInputMonitor::installMouseDownMonitor(
    MouseDownHandler handler)
{
    if (!m_hasXInput || !handler)
        return std::nullopt;
    if (!m_selected && !selectRawPresses(true))
        return std::nullopt;
    const Token token = m_nextToken++;
    m_handlers.emplace(token, std::move(handler));
    return token;
}

void LinuxGlobalInputMonitor::remove(Token token)
{
    m_handlers.erase(token);
    // Nothing listens: the server need not wake the program on every click of the desktop.
    if (m_handlers.empty() && m_selected)
        selectRawPresses(false);
}

QPoint LinuxGlobalInputMonitor::pointerPosition() const
{
    return QCursor::pos();
}

bool LinuxGlobalInputMonitor::isCompositing() const
{
    return m_connection != nullptr && X11Session::isCompositing(m_connection);
}

bool LinuxGlobalInputMonitor::selectRawPresses(bool on)
{
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection {};
    // Qt keeps its own selection on the root window under "all devices"; one under the master
    // devices is a separate one, so neither replaces the other, and each press comes once.
    selection.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    selection.head.mask_len = 1;
    selection.mask = on ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0;
    const xcb_void_cookie_t cookie
        = xcb_input_xi_select_events_checked(m_connection, m_root, 1, &selection.head);
    xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
    const bool done = error == nullptr;
    std::free(error);
    m_selected = on && done;
    return done;
}

bool LinuxGlobalInputMonitor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_selected || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
    if (generic->extension != m_xinputOpcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return false;
    const auto* press = static_cast<const xcb_input_raw_button_press_event_t*>(message);
    // The raw events are ours alone; Qt selected none and has nothing to do with them.
    if (press->detail != leftButton && press->detail != rightButton)
        return true;
    // A press on one of the program's own windows is the program's business.
    if (QGuiApplication::topLevelAt(QCursor::pos()) != nullptr)
        return true;
    const Qt::MouseButton button = press->detail == leftButton ? Qt::LeftButton : Qt::RightButton;
    const auto handlers = m_handlers;
    for (const auto& [token, handler] : handlers)
        handler(button);
    return true;
}
