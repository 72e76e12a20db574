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

    // Never over a panel above the work area (an anchor in the desktop's top bar ends a few
    // pixels above the work area's top, which is where that bar ends).
    const qreal y
        = std::max(std::min(anchor.bottom() + gapUnderAnchor, vf.bottom() - screenMargin - height), vf.top());

    const qreal caret
        = std::min(std::max(anchor.center().x() - (x + halfWidth), -caretOffsetLimit), caretOffsetLimit);
    return {QRectF(x, y, panelWidth, height), caret, height};
}
