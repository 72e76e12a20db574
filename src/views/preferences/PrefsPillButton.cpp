#include "views/preferences/PrefsPillButton.h"

#include "views/theme/PastelPill.h"

PrefsPillButton::PrefsPillButton(QString text, PastelTone tone, std::optional<QString> icon, qreal fontSize,
    QFont::Weight weight, QWidget* parent)
    : PrefsButton(parent)
    , m_text(std::move(text))
    , m_tone(tone)
    , m_icon(std::move(icon))
    , m_fontSize(fontSize)
    , m_weight(weight)
{
    setText(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PrefsPillButton::sizeHint() const
{
    return PastelPill::sizeFor(m_text, m_icon, m_fontSize, m_weight).toSize() + QSize(1, 1);
}

QPainterPath PrefsPillButton::outline() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8.5, 8.5);
    return path;
}

void PrefsPillButton::paintButton(QPainter& painter)
{
    PastelPill::paint(painter, QPointF(0, 0), m_text, m_tone, m_icon, m_fontSize, m_weight);
}
