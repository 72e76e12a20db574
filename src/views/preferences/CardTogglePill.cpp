/*
 * Draws and measures an on/off pill whose state lives in its base class. A click does not flip
 * that state: it passes the opposite value to the callback, and the look changes once setOn() is
 * called in answer. sizeHint() and paintButton() repeat the same paddings and share the font and
 * symbol helpers, so a change to one layout must be made in the other.
 */
#include "views/preferences/CardTogglePill.h"

#include "views/preferences/PrefsAnimation.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelIconBadge.h"
#include "views/theme/SymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr qreal badgeSide = 22;
constexpr qreal radius = 10;
QFont titleFont()
{
    return KestroTheme::roundedFont(12, QFont::Medium);
}
qreal stateSide()
{
    return SymbolImage::sideForFontSize(13);
}
} // namespace

CardTogglePill::CardTogglePill(QString title, QString icon, PastelTone tone, bool isOn,
    std::function<void(bool)> onChange, QWidget* parent)
    : PrefsButton(parent, radius)
    , m_title(std::move(title))
    , m_icon(std::move(icon))
    , m_tone(tone)
    , m_onChange(std::move(onChange))
{
    setText(m_title);
    setSelected(isOn);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without a callback a click changes nothing. The current state is read when the action runs,
    // not when the pill is built.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onChange)
            PrefsAnimation::run(PrefsAnimation::chipMs, [this] { m_onChange(!this->isOn()); });
    });
}

QSize CardTogglePill::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // With the 22-pixel badge as the tallest part, the height is 22 + 2 * 8 = 38.
    const qreal height = std::max({badgeSide, metrics.height(), stateSide()}) + 2 * 8;
    return {
        qCeil(10 + badgeSide + 8 + metrics.horizontalAdvance(m_title) + 8 + stateSide() + 10), qCeil(height)};
}

void CardTogglePill::paintButton(QPainter& painter)
{
    // Colours blend by this value, while the badge and state symbol, having two forms each, switch
    // at one half.
    const qreal t = selection();
    const ToneColors tone = KestroTheme::colors(m_tone);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, mix(KestroTheme::rowSurfaceBg(), tone.cardBg, t));

    const qreal centreY = box.center().y();
    PastelIconBadge::paint(
        painter, QRectF(10, centreY - badgeSide / 2, badgeSide, badgeSide), m_icon, m_tone, t >= 0.5);
    const qreal textLeft = 10 + badgeSide + 8;
    const qreal side = stateSide();
    const qreal stateLeft = box.right() - 10 - side;
    painter.setFont(titleFont());
    painter.setPen(mix(KestroTheme::textSecondary(), KestroTheme::textPrimary(), t));
    // In a very narrow pill the space left for the title would be negative, so it stops at zero.
    painter.drawText(QRectF(textLeft, 0, std::max(stateLeft - 8 - textLeft, 0.0), box.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
    const QRectF state(stateLeft, centreY - side / 2, side, side);
    if (t >= 0.5)
        SymbolImage::paint(painter, state, QStringLiteral("checkmark.circle.fill"), tone.fg);
    else
        SymbolImage::paint(painter, state, QStringLiteral("circle"), KestroTheme::textMuted());
}
