#include "views/dashboard/PopoverBubbleContainer.h"

#include "views/dashboard/CaretTriangle.h"
#include "views/dashboard/PopoverBubbleRim.h"
#include "views/theme/KestroTheme.h"

#include <QBitmap>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

// The outline as a one-bit region: the pixels whose centres lie inside it.
QRegion regionOf(const QPainterPath& path, QSize size)
{
    QBitmap bitmap(size);
    bitmap.fill(Qt::color0);
    QPainter painter(&bitmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawPath(path);
    painter.end();
    return QRegion(bitmap);
}

} // namespace

PopoverBubbleContainer::PopoverBubbleContainer(QWidget* content, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_content(content)
    , m_rim(new PopoverBubbleRim(*this))
{
    m_content->setParent(this);
    m_rim->raise();
    layoutChildren();
}

PopoverBubbleContainer::~PopoverBubbleContainer() = default;

void PopoverBubbleContainer::setCaretOffset(qreal offset)
{
    if (offset == m_caretOffset)
        return;
    m_caretOffset = offset;
    updateWindowShape();
    update();
}

void PopoverBubbleContainer::setCaretBelow(bool below)
{
    if (below == m_caretBelow)
        return;
    m_caretBelow = below;
    layoutChildren();
    updateWindowShape();
    update();
}

void PopoverBubbleContainer::setShapedToOutline(bool shaped)
{
    if (shaped == m_shaped)
        return;
    m_shaped = shaped;
    updateWindowShape();
    update();
}

QRectF PopoverBubbleContainer::bubbleRect() const
{
    return {padding, m_caretBelow ? padding : caretHeight, width() - 2 * padding,
        height() - caretHeight - padding};
}

QRectF PopoverBubbleContainer::caretRect() const
{
    return {width() / 2.0 - caretWidth / 2 + m_caretOffset, m_caretBelow ? height() - caretHeight : 0,
        caretWidth, caretHeight};
}

QPainterPath PopoverBubbleContainer::bubblePath() const
{
    QPainterPath path;
    path.addRoundedRect(bubbleRect(), cornerRadius, cornerRadius);
    return path;
}

QPainterPath PopoverBubbleContainer::outline() const
{
    QPainterPath path = bubblePath();
    path.addPath(CaretTriangle::path(caretRect(), m_caretBelow));
    path.setFillRule(Qt::WindingFill);
    return path;
}

bool PopoverBubbleContainer::liesInPlainInterior(const QRegion& region) const
{
    // Whole pixels only, a rim's width and a soft pixel in from the edges, and clear of the
    // corners' arcs.
    const qreal margin = 2;
    const QRectF inner = bubbleRect().adjusted(margin, margin, -margin, -margin);
    const auto inside = [](const QRectF& r) {
        const QPoint topLeft(int(std::ceil(r.left())), int(std::ceil(r.top())));
        const QPoint bottomRight(int(std::floor(r.right())) - 1, int(std::floor(r.bottom())) - 1);
        return QRegion(QRect(topLeft, bottomRight));
    };
    return (region - inside(inner.adjusted(0, cornerRadius, 0, -cornerRadius))
        - inside(inner.adjusted(cornerRadius, 0, -cornerRadius, 0)))
        .isEmpty();
}

void PopoverBubbleContainer::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor canvas = KestroTheme::popoverCanvas();
    // Nothing blends a window cut to the outline with the desktop: inside the cut it is opaque,
    // so the soft edge pixels blend towards the canvas instead of towards black.
    if (m_shaped)
        canvas.setAlphaF(1);
    // A reading that changes repaints a few pixels inside the bubble, where it is plain canvas:
    // filling them spares rasterising the whole outline each time.
    if (liesInPlainInterior(event->region())) {
        painter.fillRect(rect(), canvas);
        return;
    }
    if (m_shaped)
        painter.fillRect(rect(), canvas);
    painter.setPen(Qt::NoPen);
    painter.setBrush(canvas);
    painter.drawPath(bubblePath());
}

void PopoverBubbleContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
    updateWindowShape();
}

void PopoverBubbleContainer::layoutChildren()
{
    const QRect bubble = bubbleRect().toRect();
    m_content->setGeometry(bubble);
    // The content is clipped to the bubble's rounded corners.
    QPainterPath corners;
    corners.addRoundedRect(QRectF(QPointF(0, 0), bubble.size()), cornerRadius, cornerRadius);
    m_content->setMask(regionOf(corners, bubble.size()));
    m_rim->setGeometry(rect());
}

void PopoverBubbleContainer::updateWindowShape()
{
    if (m_shaped)
        setMask(regionOf(outline(), size()));
    else
        clearMask();
}
