/*
 * Paints a sidebar row whose colours all follow the selection() blend of PrefsButton, from plain
 * text on no background to the tab's tone on a tinted pill. The look comes from PrefsTabLook at
 * each paint, so the item stores only its tab.
 */
#include "views/preferences/PrefsSidebarItem.h"

#include "views/theme/KestroTheme.h"
#include "views/theme/SymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
// Shared by the painted pill and the focus ring's outline, so their corners match.
constexpr qreal radius = 11;
QFont titleFont(bool selected)
{
    return KestroTheme::roundedFont(13, selected ? QFont::DemiBold : QFont::Medium);
}
} // namespace

PrefsSidebarItem::PrefsSidebarItem(PrefsTab tab, QWidget* parent)
    : PrefsButton(parent, radius)
    , m_tab(tab)
{
    setText(title(tab));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PrefsSidebarItem::sizeHint() const
{
    // Measures the selected weight whatever the state, so selecting a tab cannot change the row's
    // height. With text lower than 24 the result is 24 + 16 = 40.
    const qreal height = std::max(24.0, QFontMetricsF(titleFont(true)).height()) + 2 * 8;
    return {180, qCeil(height)};
}

void PrefsSidebarItem::paintButton(QPainter& painter)
{
    const qreal t = selection();
    const PrefsTabLook look = PrefsTabLook::of(m_tab);
    const ToneColors tone = KestroTheme::colors(look.tone);
    const QRectF box(rect());
    QColor fill = tone.pillBg;
    // Scaling the alpha fades the pill in from nothing: at a blend of 0.5 it has half its usual
    // opacity.
    fill.setAlphaF(fill.alphaF() * static_cast<float>(t));
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, fill);

    const QRectF square(10, box.center().y() - 12, 24, 24);
    QColor squareFill = tone.fg;
    squareFill.setAlphaF(squareFill.alphaF() * 0.14F * static_cast<float>(t));
    QPainterPath squareShape;
    squareShape.addRoundedRect(square, 7, 7);
    painter.fillPath(squareShape, squareFill);
    const qreal side = SymbolImage::sideForFontSize(12.5);
    SymbolImage::paint(painter,
        QRectF(square.center().x() - side / 2, square.center().y() - side / 2, side, side), look.symbol,
        mix(KestroTheme::textSecondary(), tone.fg, t));

    // The weight cannot blend, so it switches at once while the colour below still moves.
    painter.setFont(titleFont(isSelected()));
    painter.setPen(mix(KestroTheme::textPrimary(), tone.fg, t));
    // The square ends at 34, so the title starts at 44 and stops 10 short of the right edge; a row
    // 180 wide leaves it 126. The lower bound of 0 covers rows too narrow for a title.
    painter.drawText(
        QRectF(square.right() + 10, 0, std::max(box.width() - square.right() - 20, 0.0), box.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title(m_tab));
}
