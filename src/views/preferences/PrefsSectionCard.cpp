/*
 * Stacks a header row over an initially empty layout, which content() hands to the caller, and
 * paints the rounded background beneath both.
 */
#include "views/preferences/PrefsSectionCard.h"

#include "views/preferences/PrefsText.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelIconBadge.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

PrefsSectionCard::PrefsSectionCard(
    const QString& title, const QString& icon, PastelTone tone, QWidget* parent)
    : QWidget(parent)
    , m_content(new QVBoxLayout)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(13, 13, 13, 13);
    stack->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new PastelIconBadge(icon, tone, false, 22), 0, Qt::AlignVCenter);
    // Stretch 1 gives the title all the width left over, which holds the badge at the left edge.
    header->addWidget(
        new PrefsText(title, KestroTheme::roundedFont(13, QFont::DemiBold), &KestroTheme::textPrimary), 1);
    stack->addLayout(header);
    // The outer stack already supplies the margins and the gap below the header, so rows added
    // here bring their own spacing.
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    // Nesting the layout hands its ownership to the card's layout; m_content must not be deleted
    // separately.
    stack->addLayout(m_content);
}

void PrefsSectionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 15, 15);
    painter.fillPath(shape, KestroTheme::neutralCardBg());
}
