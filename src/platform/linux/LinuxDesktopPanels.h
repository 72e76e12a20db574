#pragma once

#include "platform/DesktopPanels.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

// The dock windows (_NET_WM_WINDOW_TYPE_DOCK) among the window manager's clients
// (_NET_CLIENT_LIST) that belong to another process than this one (_NET_WM_PID), with their
// places asked of the X server. Elsewhere than on X11, or without a window manager that keeps the
// list, there are none. The list is read when first asked for and kept until the desktop changes:
// a client comes or goes, or a dock is moved, resized, hidden or closed. Main thread only; create
// after the application object.
class LinuxDesktopPanels final : public DesktopPanels, private QAbstractNativeEventFilter {
public:
    LinuxDesktopPanels();
    ~LinuxDesktopPanels() override;

    LinuxDesktopPanels(const LinuxDesktopPanels&) = delete;
    LinuxDesktopPanels& operator=(const LinuxDesktopPanels&) = delete;

    std::vector<QRect> otherDocks() const override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::vector<QRect> readDocks() const;

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_clientList = 0;
    std::uint32_t m_windowType = 0;
    std::uint32_t m_dockType = 0;
    std::uint32_t m_pid = 0;
    // What was read, and the docks it came from, which tell when they change.
    mutable std::optional<std::vector<QRect>> m_docks;
    mutable std::vector<std::uint32_t> m_watched;
};
