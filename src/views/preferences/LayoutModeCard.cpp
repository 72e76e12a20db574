/*
 * Paints a clickable card for one menu-bar layout and keeps its look in step with the settings. A
 * click only writes the layout to the settings; the highlight comes back through
 * layoutModeChanged, so the card that gains the choice and the one that loses it update by the
 * same route. paintButton blends the resting and selected looks by the value of selection(), and
 * sizeHint adds up the same vertical steps that paintButton walks, so the two must change
 * together.
 */
#include "views/preferences/LayoutModeCard.h"

#include "models/AppSettings.h"
#include "views/preferences/PrefsAnimation.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelIconBadge.h"
#include "views/theme/SymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr qreal padding = 11;
constexpr qreal badgeSide = 26;
constexpr qreal radius = 12;
QFont titleFont()
{
    return KestroTheme::roundedFont(12.5, QFont::DemiBold);
}
QFont descFont()
{
    return KestroTheme::roundedFont(10.5, QFont::Normal);
}
} // namespace

LayoutModeCard::LayoutModeCard(AppSettings& settings, MenuBarLayoutMode mode, QString title, QString desc,
    QString icon, PastelTone tone, QWidget* parent)
    : PrefsButton(parent, radius)
    , m_settings(settings)
    , m_mode(mode)
    , m_title(std::move(title))
    , m_desc(std::move(desc))
    , m_icon(std::move(icon))
    , m_tone(tone)
{
    setText(m_title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The signal reports only later changes, so the starting state has to be read here.
    setSelected(settings.layoutMode() == mode);
    connect(&settings, &AppSettings::layoutModeChanged, this,
        [this](MenuBarLayoutMode current) { setSelected(current == m_mode); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        PrefsAnimation::run(PrefsAnimation::optionCardMs, [this] { m_settings.setLayoutMode(m_mode); });
    });
}

QSize LayoutModeCard::sizeHint() const
{
    const QFontMetricsF title(titleFont());
    const QFontMetricsF desc(descFont());
    // These are the steps of paintButton from top to bottom: 11 + 26 + 7 + 7 + 11 = 62 plus the
    // two line heights.
    const qreal height = padding + badgeSide + 7 + title.height() + 7 + desc.height() + padding;
    // The description has no say in the width, because paintButton elides it to whatever room
    // there is.
    const qreal width = std::max(title.horizontalAdvance(m_title), badgeSide) + 2 * padding;
    return {qCeil(width), qCeil(height)};
}

QSize LayoutModeCard::minimumSizeHint() const
{
    // A row of cards may squeeze each one down to its badge, 26 + 2 × 11 = 48 wide, but never
    // below its full height.
    return {qCeil(badgeSide + 2 * padding), sizeHint().height()};
}

void LayoutModeCard::paintButton(QPainter& painter)
{
    const qreal t = selection();
    const ToneColors tone = KestroTheme::colors(m_tone);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, mix(KestroTheme::rowSurfaceBg(), tone.pillBg, t));

    const QRectF inner = box.adjusted(padding, padding, -padding, -padding);
    // The badge has two looks and no blend between them, so it flips halfway through the change.
    PastelIconBadge::paint(
        painter, QRectF(inner.left(), inner.top(), badgeSide, badgeSide), m_icon, m_tone, t >= 0.5);
    if (t > 0) {
        const qreal side = SymbolImage::sideForFontSize(13);
        QColor check = tone.fg;
        check.setAlphaF(check.alphaF() * static_cast<float>(t));
        SymbolImage::paint(painter,
            QRectF(inner.right() - side, inner.top() + (badgeSide - side) / 2, side, side),
            QStringLiteral("checkmark.circle.fill"), check);
    }
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF descMetrics(descFont());
    qreal y = inner.top() + badgeSide + 7;
    painter.setFont(titleFont());
    painter.setPen(mix(KestroTheme::textPrimary(), tone.fg, t));
    painter.drawText(QRectF(inner.left(), y, inner.width(), titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
    y += titleMetrics.height() + 7;
    painter.setFont(descFont());
    painter.setPen(KestroTheme::textSecondary());
    painter.drawText(QRectF(inner.left(), y, inner.width(), descMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, descMetrics.elidedText(m_desc, Qt::ElideRight, inner.width()));

    // The outline grows from 0.75 at rest to 1.2 when selected, passing 0.975 at t = 0.5.
    const qreal strokeWidth = 0.75 + (1.2 - 0.75) * t;
    QColor selectedStroke = tone.fg;
    selectedStroke.setAlphaF(selectedStroke.alphaF() * 0.45F);
    painter.setPen(QPen(mix(KestroTheme::dividerColor(), selectedStroke, t), strokeWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the path moves in by half the stroke to keep the outline inside
    // the widget; at 1.2 that is 0.6, with a corner radius of 11.4.
    const qreal inset = strokeWidth / 2;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
}
