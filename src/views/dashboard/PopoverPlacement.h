#pragma once

#include <QRectF>

#include <optional>

// Where the dashboard panel goes under a status item: its frame, its height and the caret's
// offset from the bubble's centre. Global logical coordinates, y growing downwards.
struct PopoverPlacement {
    static constexpr qreal panelWidth = 372;
    static constexpr qreal minimumHeight = 540;
    static constexpr qreal maximumHeight = 636;
    // The height before the panel was first placed.
    static constexpr qreal initialHeight = 632;
    static constexpr qreal caretOffsetLimit = 158;
    static constexpr qreal gapUnderAnchor = 3;
    static constexpr qreal screenMargin = 8;
    // The height up to which an anchor is the point clicked rather than an item's rectangle.
    static constexpr qreal pointAnchor = 2;
    // The visible frame assumed when there is no screen at all.
    static constexpr QRectF fallbackVisibleFrame {0, 0, 1440, 900};

    QRectF frame;
    // Positive to the right of the bubble's centre.
    qreal caretOffset = 0;
    // The panel lies wholly above its anchor (a panel at the screen's bottom): the caret is on
    // its bottom edge, pointing down at the anchor.
    bool caretBelow = false;
    qreal height = initialHeight;

    // Centred under `anchor`, 3 points below it, kept 8 points inside the left, right and bottom
    // edges of `visibleFrame` (the right edge wins on a frame too narrow for both; the bottom one
    // pushes the panel up over the anchor on a short screen), 540 to 636 points high. Under an
    // anchor that is a point clicked above `visibleFrame`, never above its top edge.
    // `ownBand` is the band the program's own strip keeps out of `visibleFrame` at its top: an
    // anchor outside it (a tray icon in the desktop's bar) hangs the panel right under that bar,
    // over the strip, as if the strip reserved nothing.
    static PopoverPlacement place(
        const QRectF& anchor, const std::optional<QRectF>& visibleFrame, const QRectF& ownBand = {});
    // `visibleFrame` without the strip's `ownBand`, for a panel hung from `anchor`: its top moved
    // up to the band's top where the band ends the frame's top and the anchor is outside it.
    static QRectF withoutOwnBand(const QRectF& visibleFrame, const QRectF& ownBand, const QRectF& anchor);

    friend bool operator==(const PopoverPlacement&, const PopoverPlacement&) = default;
};
