/*
 * Paints the bubble's rim and caret from the geometry the container reports at paint time, so it
 * keeps no shape of its own.
 */
#include "views/dashboard/PopoverBubbleRim.h"

#include "views/dashboard/CaretTriangle.h"
#include "views/dashboard/PopoverBubbleContainer.h"
#include "views/theme/KestroTheme.h"

#include <QPaintEvent>
#include <QPainter>

PopoverBubbleRim::PopoverBubbleRim(PopoverBubbleContainer& bubble)
    : QWidget(&bubble)
    , m_bubble(bubble)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void PopoverBubbleRim::paintEvent(QPaintEvent* event)
{
    // The rim lies over the whole bubble, but draws only at its edge and caret.
    if (m_bubble.liesInPlainInterior(event->region()))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPen rim(KestroTheme::popoverRim(), PopoverBubbleContainer::rimWidth, Qt::SolidLine, Qt::FlatCap,
        Qt::MiterJoin);
    rim.setMiterLimit(10);
    painter.setPen(rim);
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on the path, so 0.375 of its 0.75 width falls outside the bubble.
    painter.drawPath(m_bubble.bubblePath());

    // Filled after the stroke and in the canvas colour, so that the caret hides the rim where it
    // joins the bubble.
    painter.setPen(Qt::NoPen);
    painter.setBrush(KestroTheme::popoverCanvas());
    painter.drawPath(CaretTriangle::path(m_bubble.caretRect(), m_bubble.isCaretBelow()));
}
