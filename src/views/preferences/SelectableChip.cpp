/*
 * Paints a chip whose look slides between unselected and selected with selection(), which weighs
 * the fill, outline and text colours. A click does not select the chip: it only runs the action,
 * and whoever handles that must call setSelected(). Size and painting share the paddings and
 * font() below.
 */
#include "views/preferences/SelectableChip.h"

#include "views/preferences/PrefsAnimation.h"
#include "views/theme/KestroTheme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr qreal horizontalPadding = 11;
constexpr qreal verticalPadding = 6;
constexpr qreal radius = 9;
} // namespace

SelectableChip::SelectableChip(QString title, bool isSelected, PastelTone tone, bool fullWidth,
    std::function<void()> action, QWidget* parent)
    : PrefsButton(parent, radius)
    , m_title(std::move(title))
    , m_tone(tone)
    , m_fullWidth(fullWidth)
    , m_action(std::move(action))
{
    setText(m_title);
    setSelected(isSelected);
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A chip without an action ignores the click.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            PrefsAnimation::run(PrefsAnimation::chipMs, m_action);
    });
}

QFont SelectableChip::font() const
{
    // The weight follows the selection, so the same title measures wider while selected;
    // sizeHint() uses the weight held at that moment.
    return KestroTheme::roundedFont(11.5, isSelected() ? QFont::DemiBold : QFont::Medium);
}

QSize SelectableChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {qCeil(metrics.horizontalAdvance(m_title) + 2 * horizontalPadding),
        qCeil(metrics.height() + 2 * verticalPadding)};
}

QSize SelectableChip::minimumSizeHint() const
{
    // The title is painted without an ellipsis, so the chip must not be squeezed below its text.
    return sizeHint();
}

void SelectableChip::paintButton(QPainter& painter)
{
    const qreal t = selection();
    const ToneColors tone = KestroTheme::colors(m_tone);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, mix(KestroTheme::rowSurfaceBg(), tone.pillBg, t));

    QColor selectedStroke = tone.fg;
    selectedStroke.setAlphaF(selectedStroke.alphaF() * 0.35F);
    // From 0.6 unselected to 1.0 selected; halfway, at t = 0.5, it is 0.8.
    const qreal strokeWidth = 0.6 + (1.0 - 0.6) * t;
    painter.setPen(QPen(mix(KestroTheme::dividerColor(), selectedStroke, t), strokeWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the outline moves in by half its width to stay inside the box.
    // At t = 1 the inset is 0.5 and the corner radius 8.5, which keeps it concentric with the
    // fill.
    const qreal inset = strokeWidth / 2;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);

    painter.setFont(font());
    painter.setPen(mix(KestroTheme::textSecondary(), tone.fg, t));
    // With full width the title is centred; otherwise the box hugs it and it starts at the
    // padding.
    painter.drawText(box.adjusted(horizontalPadding, 0, -horizontalPadding, 0),
        (m_fullWidth ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}
