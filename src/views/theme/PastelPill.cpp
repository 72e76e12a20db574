#include "views/theme/PastelPill.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

#include "views/theme/KestroTheme.h"
#include "views/theme/SymbolImage.h"

namespace {

struct Layout {
    QSizeF size;
    qreal iconSide = 0;
    qreal textWidth = 0;
    qreal textHeight = 0;
};

Layout layoutFor(
    const QFontMetricsF& metrics, const QString& text, const std::optional<QString>& icon, qreal fontSize)
{
    Layout layout;
    layout.textWidth = metrics.horizontalAdvance(text);
    layout.textHeight = metrics.height();
    qreal contentWidth = layout.textWidth;
    qreal contentHeight = layout.textHeight;
    if (icon) {
        layout.iconSide = PastelPill::iconSide(fontSize);
        contentWidth += layout.iconSide + PastelPill::spacing;
        contentHeight = std::max(contentHeight, layout.iconSide);
    }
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
    return layoutFor(QFontMetricsF(KestroTheme::roundedDigits(fontSize, weight)), text, icon, fontSize).size;
}

void PastelPill::paint(QPainter& painter, const QPointF& topLeft, const QString& text, PastelTone tone,
    const std::optional<QString>& icon, qreal fontSize, QFont::Weight weight)
{
    const QFont font = KestroTheme::roundedDigits(fontSize, weight);
    const Layout layout = layoutFor(QFontMetricsF(font, painter.device()), text, icon, fontSize);
    const QRectF pill(topLeft, layout.size);
    const ToneColors colors = KestroTheme::colors(tone);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Continuous corners approximated by circular ones.
    QPainterPath shape;
    shape.addRoundedRect(pill, cornerRadius, cornerRadius);
    painter.fillPath(shape, colors.pillBg);
    painter.setClipPath(shape, Qt::IntersectClip);

    qreal x = pill.left() + horizontalPadding;
    const qreal centreY = pill.center().y();
    if (icon) {
        SymbolImage::paint(painter,
            QRectF(x, centreY - layout.iconSide / 2, layout.iconSide, layout.iconSide), *icon, colors.fg);
        x += layout.iconSide + spacing;
    }
    painter.setFont(font);
    painter.setPen(colors.fg);
    const QRectF textBox(x, centreY - layout.textHeight / 2, layout.textWidth + 1, layout.textHeight);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

QSize PastelPill::sizeHint() const
{
    const QSizeF size = sizeFor(m_text, m_icon, m_fontSize, m_weight);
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
    paint(painter, QPointF(0, (height() - size.height()) / 2), m_text, m_tone, m_icon, m_fontSize, m_weight);
}
