/*
 * Strokes a translucent outline around a control and decides from the focus reason whether it
 * should show. The rectangle form builds a widened path and passes it to the path form.
 */
#include "views/theme/FocusRing.h"

#include "views/theme/KestroTheme.h"

#include <QPainter>
#include <QPainterPath>

void FocusRing::paint(QPainter& painter, const QPainterPath& outline)
{
    QColor ring = KestroTheme::colors(PastelTone::blue).fg;
    ring.setAlphaF(0.6F);
    painter.save();
    // Keeps the ring at full strength when the caller is painting a faded control.
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
}

void FocusRing::paint(QPainter& painter, const QRectF& rect, double radius)
{
    QPainterPath path;
    // The stroke is centred on this path, so it covers 0.5 to 2.5 outside the rectangle.
    path.addRoundedRect(rect.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    paint(painter, path);
}

bool FocusRing::showsFor(Qt::FocusReason reason, bool before)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    case Qt::ActiveWindowFocusReason:
        return before;
    default:
        return false;
    }
}
