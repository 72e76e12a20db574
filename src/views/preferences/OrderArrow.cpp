/*
 * Paints one symbol in the secondary text colour on a small square button.
 */
#include "views/preferences/OrderArrow.h"

#include "views/theme/KestroTheme.h"
#include "views/theme/SymbolImage.h"

OrderArrow::OrderArrow(QString symbol, const QString& name, QWidget* parent)
    : PrefsButton(parent)
    , m_symbol(std::move(symbol))
{
    setAccessibleName(name);
    // The 2 added here makes room for the 1-pixel inset that paintButton() takes on each side.
    const int side = qCeil(SymbolImage::sideForFontSize(8.5)) + 2;
    setFixedSize(side, side);
}

void OrderArrow::paintButton(QPainter& painter)
{
    SymbolImage::paint(
        painter, QRectF(rect()).adjusted(1, 1, -1, -1), m_symbol, KestroTheme::textSecondary());
}
