/*
 * Paints a rounded square with a centred symbol, both sized in proportion to the side. The setters
 * store a value and request a repaint; paintEvent centres a square of the stored side in the
 * widget and passes it to the static paint, which can also draw on another painter.
 */
#include "views/theme/PastelIconBadge.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

#include "views/theme/KestroTheme.h"
#include "views/theme/SymbolImage.h"

PastelIconBadge::PastelIconBadge(
    QString systemName, PastelTone tone, bool inverted, qreal size, QWidget* parent)
    : QWidget(parent)
    , m_systemName(std::move(systemName))
    , m_tone(tone)
    , m_inverted(inverted)
    , m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PastelIconBadge::setSystemName(const QString& systemName)
{
    m_systemName = systemName;
    update();
}

void PastelIconBadge::setTone(PastelTone tone)
{
    m_tone = tone;
    update();
}

void PastelIconBadge::setInverted(bool inverted)
{
    m_inverted = inverted;
    update();
}

void PastelIconBadge::setSize(qreal size)
{
    m_size = size;
    // The size policy is fixed, so the layout must be told to read the new size hint; a repaint
    // alone would keep the old widget size.
    updateGeometry();
    update();
}

QSize PastelIconBadge::sizeHint() const
{
    // Rounded up so that a fractional side is not cut off, with a negative side counted as 0.
    const int side = static_cast<int>(std::ceil(std::max<qreal>(m_size, 0)));
    return {side, side};
}

void PastelIconBadge::paint(
    QPainter& painter, const QRectF& square, const QString& systemName, PastelTone tone, bool inverted)
{
    const qreal size = std::min(square.width(), square.height());
    // Written this way round so that a side that is not a number is refused too.
    if (!(size > 0))
        return;
    const QRectF badge(square.center().x() - size / 2, square.center().y() - size / 2, size, size);
    const ToneColors colors = KestroTheme::colors(tone);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Continuous corners approximated by circular ones.
    QPainterPath shape;
    // A side of 20 gives a corner radius of 7.
    shape.addRoundedRect(badge, cornerRadius(size), cornerRadius(size));
    painter.fillPath(shape, inverted ? colors.fg : colors.pillBg);
    const qreal symbolSide = SymbolImage::sideForFontSize(symbolPointSize(size));
    const QRectF symbolBox(
        badge.center().x() - symbolSide / 2, badge.center().y() - symbolSide / 2, symbolSide, symbolSide);
    SymbolImage::paint(painter, symbolBox, systemName, inverted ? QColor(Qt::white) : colors.fg);
    painter.restore();
}

void PastelIconBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The widget can be larger than the badge: a side of 22.5 asks for 23 pixels, which leaves an
    // offset of 0.25 on each side.
    paint(painter, QRectF(0, 0, m_size, m_size).translated((width() - m_size) / 2, (height() - m_size) / 2),
        m_systemName, m_tone, m_inverted);
}
