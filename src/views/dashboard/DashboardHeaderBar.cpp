/*
 * Paints the chip name and the sampling pill, and places three child buttons of fixed size against
 * the right edge. The pill takes its natural width and the name gets what remains, so the name is
 * what shrinks when space runs short. Both are measured again on every paint, which is why the
 * setters need only a repaint. The buttons move only on a resize.
 */
#include "views/dashboard/DashboardHeaderBar.h"

#include "views/dashboard/HeaderActionButton.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal pillFontSize = 10;
constexpr QFont::Weight pillWeight = QFont::Medium;

QFont chipFont()
{
    return KestroTheme::roundedFont(14.5, QFont::DemiBold);
}

QSizeF pillSize(const QString& text)
{
    return PastelPill::sizeFor(text, std::nullopt, pillFontSize, pillWeight);
}

} // namespace

DashboardHeaderBar::DashboardHeaderBar(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // button() indexes this array with the action's numeric value, so the order here has to match
    // the order of the HeaderAction values.
    m_buttons = {new HeaderActionButton(PastelTone::blue, this),
        new HeaderActionButton(PastelTone::purple, this), new HeaderActionButton(PastelTone::blue, this)};
}

void DashboardHeaderBar::setChipName(const QString& chipName)
{
    if (chipName == m_chipName)
        return;
    m_chipName = chipName;
    update();
}

void DashboardHeaderBar::setSampling(bool paused, const QString& uptimeText)
{
    const QString text = paused ? QStringLiteral("已暂停") : QStringLiteral("运行 ") + uptimeText;
    const PastelTone tone = paused ? PastelTone::orange : PastelTone::blue;
    // Sampling updates can arrive without altering the shown uptime text; those cause no repaint.
    if (text == m_pillText && tone == m_pillTone)
        return;
    m_pillText = text;
    m_pillTone = tone;
    update();
}

qreal DashboardHeaderBar::rowHeight() const
{
    return std::max({static_cast<qreal>(HeaderActionButton::side), QFontMetricsF(chipFont()).height(),
        pillSize(m_pillText).height()});
}

QSize DashboardHeaderBar::sizeHint() const
{
    return {364, static_cast<int>(std::ceil(topPadding + rowHeight() + bottomPadding))};
}

qreal DashboardHeaderBar::buttonsLeft() const
{
    // Three buttons have two gaps. For a side of 26 and a width of 364 this is 364 - 14 - 78 - 11
    // = 261.
    return width() - trailingPadding - 3 * HeaderActionButton::side - 2 * buttonSpacing;
}

qreal DashboardHeaderBar::chipNameWidth() const
{
    // What is left between the leading edge and the buttons, less the spacer and the pill.
    const qreal room = buttonsLeft() - spacing - spacerMinimum - spacing - leadingPadding;
    // Continuing from 261, the room is 261 - 8 - 8 - 8 - 14 = 223, and a pill 70 wide leaves 223 -
    // 7 - 70 = 146. A narrow bar or a long pill could make this negative, so it stops at zero.
    return std::max(0.0, room - titleSpacing - pillSize(m_pillText).width());
}

QString DashboardHeaderBar::displayedChipName() const
{
    return QFontMetricsF(chipFont()).elidedText(m_chipName, Qt::ElideRight, chipNameWidth());
}

void DashboardHeaderBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const qreal middle = topPadding + rowHeight() / 2;
    const int top = static_cast<int>(std::lround(middle - HeaderActionButton::side / 2.0));
    qreal left = buttonsLeft();
    for (HeaderActionButton* button : m_buttons) {
        // Each position is rounded from an unrounded running sum, so the half pixels of the
        // spacing do not add up: from 261 with a side of 26, the buttons land at 261, 293 and 324.
        button->move(static_cast<int>(std::lround(left)), top);
        left += HeaderActionButton::side + buttonSpacing;
    }
}

void DashboardHeaderBar::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = topPadding + rowHeight() / 2;

    const QFont font = chipFont();
    const QString chip = displayedChipName();
    const qreal chipWidth = QFontMetricsF(font).horizontalAdvance(chip);
    painter.setFont(font);
    painter.setPen(KestroTheme::textPrimary());
    // The extra unit of width leaves slack for rounding, so the last glyph is not clipped.
    painter.drawText(QRectF(leadingPadding, topPadding, chipWidth + 1, rowHeight()),
        Qt::AlignLeft | Qt::AlignVCenter, chip);

    const QSizeF pill = pillSize(m_pillText);
    // An empty name takes its gap with it, and the pill then starts at the leading padding.
    const qreal pillLeft = leadingPadding + (chip.isEmpty() ? 0 : chipWidth + titleSpacing);
    PastelPill::paint(painter, QPointF(pillLeft, middle - pill.height() / 2), m_pillText, m_pillTone,
        std::nullopt, pillFontSize, pillWeight);
}
