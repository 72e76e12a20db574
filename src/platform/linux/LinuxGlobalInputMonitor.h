#pragma once

#include "platform/GlobalInputMonitor.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <map>

struct xcb_connection_t;

// Button presses anywhere on an X11 desktop, from the raw button events of the XInput2 extension
// selected on the root window: those reach the program during other programs' pointer grabs
// too, and leave the presses themselves to their windows. The selection is made only while a
// monitor is installed. A press whose pointer lies on one of the program's own windows (the
// strip, a tray icon, the HUD) is not reported. The compositing manager is the owner of the
// screen's _NET_WM_CM_S<n> selection. Without an X11 connection or XInput2, monitors are refused
// and nothing composites. Main thread only; create after the application object.
class LinuxGlobalInputMonitor final : public GlobalInputMonitor, private QAbstractNativeEventFilter {
public:
    LinuxGlobalInputMonitor();
    ~LinuxGlobalInputMonitor() override;

    LinuxGlobalInputMonitor(const LinuxGlobalInputMonitor&) = delete;
    LinuxGlobalInputMonitor& operator=(const LinuxGlobalInputMonitor&) = delete;

    std::optional<Token> installMouseDownMonitor(MouseDownHandler handler) override;
    void remove(Token token) override;
    QPoint pointerPosition() const override;
    bool isCompositing() const override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool selectRawPresses(bool on);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint8_t m_xinputOpcode = 0;
    bool m_hasXInput = false;
    bool m_selected = false;
    std::map<Token, MouseDownHandler> m_handlers;
    Token m_nextToken = 1;
};
