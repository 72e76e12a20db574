#pragma once

#include <QRect>

#include <optional>

class QWindow;

// Reserves a band along the top edge of the screen for a panel window of the program, so that
// maximised windows keep clear of it. Main thread only.
class PanelReservation {
public:
    virtual ~PanelReservation() = default;

    // `band` is the window's rectangle in device pixels of the whole desktop; an empty band
    // gives the reservation up.
    virtual void reserveTop(QWindow& window, const QRect& band) = 0;
    // The lowest bottom edge, in device pixels of the whole desktop, of the bands other windows
    // reserve along the top of `screen` (a rectangle in the same pixels): where a panel placed
    // under them starts. The screen's top edge when none does; nothing when it cannot be told.
    virtual std::optional<int> topTakenByOthers(const QWindow& window, const QRect& screen) const = 0;
    // Whether the window manager keeps panel windows: where they ask to be, on every workspace,
    // their bands reserved. One that says it does not (sway's for X programs tiles and floats
    // them like any window) would leave such a panel in the way and out of place.
    virtual bool keepsPanels() const { return true; }
};
