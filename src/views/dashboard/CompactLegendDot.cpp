/*
 * Paints a small disc with one line of text beside it, in a widget whose fixed size follows that
 * text. Measuring and painting share the same font, gap and composed string, so they must change
 * together or the text gets cut.
 */
#include "views/dashboard/CompactLegendDot.h"

#include "views/theme/KestroTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal dotSize = 5.5;
constexpr qreal spacing = 3.5;

QFont textFont()
{
    return KestroTheme::roundedDigits(10, QFont::Normal);
}

} // namespace

CompactLegendDot::CompactLegendDot(QString label, QString value, ThemeColor color, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_value(std::move(value))
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString CompactLegendDot::text() const
{
    return m_label + QLatin1Char(' ') + m_value;
}

void CompactLegendDot::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    // The label is part of the measured width, so the layout has to ask for the size hint again; a
    // repaint alone would draw the new text into the old width.
    updateGeometry();
    update();
}

void CompactLegendDot::setValue(const QString& value)
{
    if (value == m_value)
        return;
    m_value = value;
    updateGeometry();
    update();
}

void CompactLegendDot::setColor(const ThemeColor& color)
{
    // A colour leaves the size as it is, so no layout request is needed.
    m_color = color;
    update();
}

QSize CompactLegendDot::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    const qreal width = dotSize + spacing + metrics.horizontalAdvance(text());
    // Rounded up so that a fraction is not lost: text 40.2 wide gives 5.5 + 3.5 + 40.2 = 49.2,
    // hence 50.
    return {
        static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(std::max(dotSize, metrics.height())))};
}

QSize CompactLegendDot::minimumSizeHint() const
{
    return sizeHint();
}

void CompactLegendDot::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color.resolve());
    painter.drawEllipse(QRectF(0, middle - dotSize / 2, dotSize, dotSize));
    painter.setFont(textFont());
    painter.setPen(KestroTheme::textSecondary());
    painter.drawText(QRectF(dotSize + spacing, 0, width() - dotSize - spacing, height()),
        Qt::AlignLeft | Qt::AlignVCenter, text());
}
