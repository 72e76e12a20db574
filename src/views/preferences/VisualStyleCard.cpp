/*
 * Paints an option card and ties its selection to the settings instead of the click. A click
 * writes the card's style to the settings; visualStyleChanged then reaches the cards, and each
 * compares the new style with its own, so one lights up as another goes out. sizeHint() adds up
 * the same paddings, gaps and fonts that paintButton() lays out, so the two must be changed
 * together.
 */
#include "views/preferences/VisualStyleCard.h"

#include "models/AppSettings.h"
#include "views/preferences/PrefsAnimation.h"
#include "views/preferences/VisualStyleMiniPreview.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/SymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr qreal padding = 11;
constexpr qreal radius = 13;
QFont titleFont()
{
    return KestroTheme::roundedFont(12.5, QFont::DemiBold);
}
QFont descFont()
{
    return KestroTheme::roundedFont(10.5, QFont::Normal);
}
qreal stateSide()
{
    return SymbolImage::sideForFontSize(14);
}
} // namespace

VisualStyleCard::VisualStyleCard(AppSettings& settings, DashboardVisualStyle style, QString title,
    QString desc, PastelTone tone, QWidget* parent)
    : PrefsButton(parent, radius)
    , m_settings(settings)
    , m_style(style)
    , m_title(std::move(title))
    , m_desc(std::move(desc))
    , m_tone(tone)
{
    setText(m_title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The signal below reports changes only, so the style held at creation is read here.
    setSelected(settings.visualStyle() == style);
    connect(&settings, &AppSettings::visualStyleChanged, this,
        [this](DashboardVisualStyle current) { setSelected(current == m_style); });
    // Only the setting is written here; the card's own look waits for the signal, and so also
    // follows a change made elsewhere.
    connect(this, &QAbstractButton::clicked, this, [this] {
        PrefsAnimation::run(PrefsAnimation::optionCardMs, [this] { m_settings.setVisualStyle(m_style); });
    });
}

QSize VisualStyleCard::sizeHint() const
{
    const qreal texts = QFontMetricsF(titleFont()).height() + 2 + QFontMetricsF(descFont()).height();
    // From top to bottom: padding, miniature, a gap of 9, the taller of texts and state symbol,
    // padding. That is 11 + 102 + 9 + 11 = 133 plus the text row.
    const qreal height
        = padding + VisualStyleMiniPreview::height + 9 + std::max(texts, stateSide()) + padding;
    return {qCeil(180 + 2 * padding), qCeil(height)};
}

QSize VisualStyleCard::minimumSizeHint() const
{
    // Only the width may shrink, to 120 + 22 = 142 against the preferred 202; the miniature and
    // both text lines need the full height.
    return {qCeil(120 + 2 * padding), sizeHint().height()};
}

void VisualStyleCard::paintButton(QPainter& painter)
{
    const qreal t = selection();
    const ToneColors tone = KestroTheme::colors(m_tone);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    QColor selectedFill = tone.pillBg;
    // Scales the tone's own opacity rather than replacing it, so a fill that is already
    // translucent stays lighter still.
    selectedFill.setAlphaF(selectedFill.alphaF() * 0.65F);
    painter.fillPath(shape, mix(KestroTheme::rowSurfaceBg(), selectedFill, t));

    const QRectF inner = box.adjusted(padding, padding, -padding, -padding);
    VisualStyleMiniPreview::paint(
        painter, QRectF(inner.left(), inner.top(), inner.width(), VisualStyleMiniPreview::height), m_style);

    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF descMetrics(descFont());
    const qreal textsHeight = titleMetrics.height() + 2 + descMetrics.height();
    const qreal rowTop = inner.top() + VisualStyleMiniPreview::height + 9;
    const qreal rowHeight = std::max(textsHeight, stateSide());
    const qreal side = stateSide();
    // The state symbol sits at the right edge, centred on the text row.
    const QRectF state(inner.right() - side, rowTop + (rowHeight - side) / 2, side, side);
    // The texts end 6 pt before the symbol. In a card 202 wide the inner width is 180, leaving 174
    // less the symbol's side; a tiny card gives zero, not a negative width.
    const qreal textWidth = std::max(state.left() - 6 - inner.left(), 0.0);
    // Centres the two lines as a block, which matters when the symbol is taller than they are.
    qreal y = rowTop + (rowHeight - textsHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(mix(KestroTheme::textPrimary(), tone.fg, t));
    painter.drawText(QRectF(inner.left(), y, textWidth, titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
    y += titleMetrics.height() + 2;
    painter.setFont(descFont());
    painter.setPen(KestroTheme::textSecondary());
    painter.drawText(QRectF(inner.left(), y, textWidth, descMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, descMetrics.elidedText(m_desc, Qt::ElideRight, textWidth));
    // Colours blend with t, but the symbol swaps at the halfway point of the animation.
    if (t >= 0.5) {
        SymbolImage::paint(painter, state, QStringLiteral("checkmark.circle.fill"), tone.fg);
    } else {
        QColor muted = KestroTheme::textMuted();
        muted.setAlphaF(muted.alphaF() * 0.6F);
        SymbolImage::paint(painter, state, QStringLiteral("circle"), muted);
    }

    // Grows from 0.75 to 1.4 with the selection. The inset of half of it keeps the outline within
    // the card: at t = 1 it is 0.7, with a corner radius of 12.3.
    const qreal strokeWidth = 0.75 + (1.4 - 0.75) * t;
    QColor selectedStroke = tone.fg;
    selectedStroke.setAlphaF(selectedStroke.alphaF() * 0.55F);
    painter.setPen(QPen(mix(KestroTheme::dividerColor(), selectedStroke, t), strokeWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = strokeWidth / 2;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
}
