#include "views/dashboard/PopoverPlacement.h"

#include <algorithm>
#include <cmath>

QRectF PopoverPlacement::withoutOwnBand(
    const QRectF& visibleFrame, const QRectF& ownBand, const QRectF& anchor)
{
    // Only a band that the frame's top rests on was taken out of it (rounding to logical pixels
    // may leave a pixel between them); an anchor in the strip keeps the panel under the strip.
    if (ownBand.isEmpty() || ownBand.intersects(anchor) || std::abs(visibleFrame.top() - ownBand.bottom()) > 1
        || ownBand.top() >= visibleFrame.top())
        return visibleFrame;
    QRectF frame = visibleFrame;
    frame.setTop(ownBand.top());
    return frame;
}

PopoverPlacement PopoverPlacement::place(
    const QRectF& anchor, const std::optional<QRectF>& visibleFrame, const QRectF& ownBand)
{
    const QRectF vf = withoutOwnBand(visibleFrame.value_or(fallbackVisibleFrame), ownBand, anchor);
    const qreal height = std::min(std::max(vf.height() - 28, minimumHeight), maximumHeight);
    const qreal halfWidth = panelWidth / 2;

    qreal x = anchor.center().x() - halfWidth;
    x = std::max(x, vf.left() + screenMargin);
    x = std::min(x, vf.right() - panelWidth - screenMargin);

    qreal y = std::min(anchor.bottom() + gapUnderAnchor, vf.bottom() - screenMargin - height);
    // An anchor that is only the point clicked lies in a panel whose extent is unknown (a bar
    // that is no window, as GNOME's): the work area starts where that panel ends.
    if (anchor.height() <= pointAnchor && anchor.bottom() < vf.top())
        y = std::max(y, vf.top());

    const qreal caret
        = std::min(std::max(anchor.center().x() - (x + halfWidth), -caretOffsetLimit), caretOffsetLimit);
    const bool below = !anchor.isEmpty() && y + height <= anchor.top();
    return {QRectF(x, y, panelWidth, height), caret, below, height};
}
