/*
 * Measures and draws a small rounded label, either as a widget or straight onto a painter that the
 * caller supplies. Both ways go through layoutFor(), so the size a caller reserves and the size
 * the drawing fills come from the same sums. The widget keeps only its contents: its size hints
 * and its painting measure afresh from them, and the setters just tell Qt what has become stale.
 */
#include "views/theme/PastelPill.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "menubar/ShapedTextLine.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/RoundedPlate.h"
#include "views/theme/SymbolImage.h"

namespace {

struct Layout {
    QSizeF size;
    qreal iconSide = 0;
    std::shared_ptr<const ShapedTextLine> line;
    // Goes into the pill's size only; the text is placed by the height of `line` itself.
    qreal textHeight = 0;
};

// Pills show the same texts paint after paint, so the line is the kept one.
Layout layoutFor(const QFont& font, const QString& text, const std::optional<QString>& icon, qreal fontSize)
{
    Layout layout;
    layout.line = ShapedTextLine::of(text, font);
    layout.textHeight = KestroTheme::lineHeight(font);
    qreal contentWidth = layout.line->width();
    qreal contentHeight = layout.textHeight;
    if (icon) {
        layout.iconSide = PastelPill::iconSide(fontSize);
        contentWidth += layout.iconSide + PastelPill::spacing;
        contentHeight = std::max(contentHeight, layout.iconSide);
    }
    // A text 30 wide and 14 high with a symbol of side 12 has content 30 + 12 + 3 = 45 by 14, so
    // the pill is 62 by 21.
    layout.size = QSizeF(
        contentWidth + 2 * PastelPill::horizontalPadding, contentHeight + 2 * PastelPill::verticalPadding);
    return layout;
}

} // namespace

PastelPill::PastelPill(QString text, PastelTone tone, std::optional<QString> icon, qreal fontSize,
    QFont::Weight weight, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_tone(tone)
    , m_icon(std::move(icon))
    , m_fontSize(fontSize)
    , m_weight(weight)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PastelPill::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    contentChanged();
}

void PastelPill::setTone(PastelTone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    // The tone changes colours only, so the size hint still holds and a repaint is enough.
    update();
}

void PastelPill::setIcon(const std::optional<QString>& icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    contentChanged();
}

void PastelPill::contentChanged()
{
    // With both size policies Fixed, the layout has to ask for sizeHint() again; a repaint alone
    // would draw the new contents in the old space.
    updateGeometry();
    update();
}

qreal PastelPill::iconSide(qreal fontSize)
{
    return SymbolImage::sideForFontSize(fontSize - 1.5);
}

QSizeF PastelPill::sizeFor(
    const QString& text, const std::optional<QString>& icon, qreal fontSize, QFont::Weight weight)
{
    return layoutFor(KestroTheme::roundedDigits(fontSize, weight), text, icon, fontSize).size;
}

void PastelPill::paint(QPainter& painter, const QPointF& topLeft, const QString& text, PastelTone tone,
    const std::optional<QString>& icon, qreal fontSize, QFont::Weight weight)
{
    const QFont font = KestroTheme::roundedDigits(fontSize, weight);
    const Layout layout = layoutFor(font, text, icon, fontSize);
    const QRectF pill(topLeft, layout.size);
    const ToneColors colors = KestroTheme::colors(tone);

    painter.save();
    // Set before the fill: RoundedPlate copies a kept plate only while this hint is on.
    painter.setRenderHint(QPainter::Antialiasing);
    // Continuous corners approximated by circular ones, from the kept plates: a pill is drawn
    // again at every reading. The content is measured to fit inside, so it needs no clip.
    RoundedPlate::fill(painter, pill, cornerRadius, colors.pillBg);

    qreal x = pill.left() + horizontalPadding;
    const qreal centreY = pill.center().y();
    if (icon) {
        SymbolImage::paint(painter,
            QRectF(x, centreY - layout.iconSide / 2, layout.iconSide, layout.iconSide), *icon, colors.fg);
        // The same advance that layoutFor() adds to the width, so the text ends at the right
        // padding.
        x += layout.iconSide + spacing;
    }
    // Centred on its line box, as a one-line text is placed in a box of the font's height.
    painter.setPen(colors.fg);
    layout.line->draw(painter, QPointF(x, centreY - layout.line->height() / 2));
    painter.restore();
}

QSize PastelPill::sizeHint() const
{
    const QSizeF size = sizeFor(m_text, m_icon, m_fontSize, m_weight);
    // Rounded up, as a width of 62.3 cut to 62 would lose part of the right edge.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize PastelPill::minimumSizeHint() const
{
    return sizeHint();
}

void PastelPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSizeF size = sizeFor(m_text, m_icon, m_fontSize, m_weight);
    // Flush left and centred in height: a pill 21.4 high in a widget of 22 starts at 0.3.
    paint(painter, QPointF(0, (height() - size.height()) / 2), m_text, m_tone, m_icon, m_fontSize, m_weight);
}
