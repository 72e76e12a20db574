/*
 * Paints a single row of dot, label and value, and reports the size that row needs. The setters
 * store the new reading and ask for a repaint, and they ask for a new layout only where more room
 * may be needed.
 */
#include "views/dashboard/MetricStatItem.h"

#include "views/theme/KestroTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal dotSize = 5.5;
constexpr qreal spacing = 4.5;
constexpr qreal spacerMinimum = 4;
constexpr qreal fontSize = 10.5;

QFont labelFont()
{
    return KestroTheme::roundedFont(fontSize, QFont::Normal);
}

QFont valueFont()
{
    return KestroTheme::roundedDigits(fontSize, QFont::DemiBold);
}

} // namespace

MetricStatItem::MetricStatItem(QString label, QString value, ThemeColor dotColor, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_value(std::move(value))
    , m_dotColor(dotColor)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MetricStatItem::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    updateGeometry();
    update();
}

void MetricStatItem::setValue(const QString& value)
{
    if (value == m_value)
        return;
    // Only a wider value asks for a new layout. Going from "9.9" to "10.1" does, while going back
    // just repaints, so a changing reading does not disturb the layout each time.
    const bool wider = QFontMetricsF(valueFont()).horizontalAdvance(value)
        > QFontMetricsF(valueFont()).horizontalAdvance(m_value);
    m_value = value;
    if (wider)
        updateGeometry();
    update();
}

void MetricStatItem::setDotColor(const ThemeColor& dotColor)
{
    m_dotColor = dotColor;
    // The colour has no part in the size, so a repaint is enough.
    update();
}

QSize MetricStatItem::sizeHint() const
{
    // With a label of 40 and a value of 30 this is 5.5 + 4.5 + 40 + 4.5 + 4 + 4.5 + 30 = 93.
    const qreal width = dotSize + spacing + QFontMetricsF(labelFont()).horizontalAdvance(m_label) + spacing
        + spacerMinimum + spacing + QFontMetricsF(valueFont()).horizontalAdvance(m_value);
    const qreal height
        = std::max({dotSize, QFontMetricsF(labelFont()).height(), QFontMetricsF(valueFont()).height()});
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize MetricStatItem::minimumSizeHint() const
{
    // Label and value are drawn in the same rectangle, so below this width they could overlap;
    // neither is cut.
    return sizeHint();
}

void MetricStatItem::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = height() / 2.0;
    painter.setPen(Qt::NoPen);
    // The colour is resolved at each paint and not kept as a fixed QColor.
    painter.setBrush(m_dotColor.resolve());
    painter.drawEllipse(QRectF(0, middle - dotSize / 2, dotSize, dotSize));

    const QRectF row(dotSize + spacing, 0, width() - dotSize - spacing, height());
    painter.setFont(labelFont());
    painter.setPen(KestroTheme::textSecondary());
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, m_label);
    painter.setFont(valueFont());
    painter.setPen(KestroTheme::textPrimary());
    painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, m_value);
}
