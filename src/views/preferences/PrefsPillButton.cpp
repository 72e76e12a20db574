/*
 * Draws a PastelPill as a button; measuring and painting pass the same text, icon, font size and
 * weight, so the two agree.
 */
#include "views/preferences/PrefsPillButton.h"

#include "views/theme/PastelPill.h"

PrefsPillButton::PrefsPillButton(QString text, PastelTone tone, std::optional<QString> icon, qreal fontSize,
    QFont::Weight weight, QWidget* parent)
    : PrefsButton(parent, 8.5)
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
    // toSize() rounds to the nearest whole number, so a width of 40.4 becomes 40; the added 1
    // makes it 41 and nothing is cut off.
    return PastelPill::sizeFor(m_text, m_icon, m_fontSize, m_weight).toSize() + QSize(1, 1);
}

void PrefsPillButton::paintButton(QPainter& painter)
{
    PastelPill::paint(painter, QPointF(0, 0), m_text, m_tone, m_icon, m_fontSize, m_weight);
}
