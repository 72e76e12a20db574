#include "views/dashboard/PopoverPlacement.h"

#include <algorithm>

PopoverPlacement PopoverPlacement::place(const QRectF& anchor, const std::optional<QRectF>& visibleFrame)
{
    const QRectF vf = visibleFrame.value_or(fallbackVisibleFrame);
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
