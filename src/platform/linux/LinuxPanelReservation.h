#pragma once

#include "platform/PanelReservation.h"

// The band kept through the window's _NET_WM_STRUT_PARTIAL (and _NET_WM_STRUT for window
// managers that read only that) on X11; elsewhere it does nothing.
class LinuxPanelReservation final : public PanelReservation {
public:
    void reserveTop(QWindow& window, const QRect& band) override;
    // From the struts of the windows in the window manager's client list.
    std::optional<int> topTakenByOthers(const QWindow& window, const QRect& screen) const override;
    // From the window manager's _NET_SUPPORTED: it keeps panels unless it lists what it supports
    // and struts are not among them (no window manager at all leaves windows where they are).
    bool keepsPanels() const override;
};
