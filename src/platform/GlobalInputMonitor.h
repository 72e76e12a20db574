#pragma once

#include <QPoint>

#include <cstdint>
#include <functional>
#include <optional>

// What a window that must close on a click elsewhere needs of the window system: button presses
// in other programs' windows, the pointer's position and whether a compositing manager runs.
// Main thread only.
class GlobalInputMonitor {
public:
    using Token = std::uint64_t;

    virtual ~GlobalInputMonitor() = default;

    // Calls `handler` with the button (Qt::LeftButton or Qt::RightButton) on the main thread for
    // every left or right button press outside the program's own windows, on the turn of the
    // event loop that learns of it; the press itself goes on to its window. Returns the token to
    // remove it by, or nothing when the window system refuses.
    using MouseDownHandler = std::function<void(Qt::MouseButton)>;
    virtual std::optional<Token> installMouseDownMonitor(MouseDownHandler handler) = 0;
    // Stops a monitor; an unknown token is ignored.
    virtual void remove(Token token) = 0;

    // The pointer's position now, in global logical coordinates.
    virtual QPoint pointerPosition() const = 0;
    // Whether a compositing manager runs now, so windows may be translucent and fade.
    virtual bool isCompositing() const = 0;

protected:
    GlobalInputMonitor() = default;
    GlobalInputMonitor(const GlobalInputMonitor&) = default;
    GlobalInputMonitor& operator=(const GlobalInputMonitor&) = default;
};
