/*
 * Paints a text directly with QPainter and answers the layouts' size questions from the same text
 * and font. The preferred width is the whole text on one line; when wrapped, heightForWidth() then
 * gives the height for the width really granted. Setters that change the text's extent also ask
 * for a new layout, while a new colour or alignment only repaints.
 */
#include "views/preferences/PrefsText.h"

#include <QFontMetricsF>
#include <QPainter>

PrefsText::PrefsText(QString text, QFont font, ThemeColor color, Lines lines, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_font(std::move(font))
    , m_color(color)
    , m_lines(lines)
{
    // A wrapped text takes the height its width needs; a fixed vertical policy would hold it to
    // one line, since the layouts never let a fixed item grow past its size hint.
    QSizePolicy policy(
        QSizePolicy::Preferred, lines == Lines::wrapped ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    policy.setHeightForWidth(lines == Lines::wrapped);
    setSizePolicy(policy);
    // Mouse events go to the widget below, so a text lying on something clickable does not swallow
    // its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PrefsText::setText(const QString& text)
{
    // Setting the same text again, as a refresh may do, costs neither a new layout nor a repaint.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void PrefsText::setColor(ThemeColor color)
{
    m_color = color;
    update();
}

void PrefsText::setFont(const QFont& font)
{
    m_font = font;
    updateGeometry();
    update();
}

void PrefsText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize PrefsText::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return {qCeil(metrics.horizontalAdvance(m_text)), qCeil(metrics.height())};
}

QSize PrefsText::minimumSizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // One line may shrink to nothing, as painting cuts it; wrapped text keeps about four
    // characters of width to break in.
    return {m_lines == Lines::one ? 0 : qCeil(metrics.averageCharWidth() * 4), qCeil(metrics.height())};
}

bool PrefsText::hasHeightForWidth() const
{
    return m_lines == Lines::wrapped;
}

int PrefsText::heightForWidth(int width) const
{
    if (m_lines == Lines::one)
        return sizeHint().height();
    const QFontMetricsF metrics(m_font);
    // The height of 1e6 is mere room: only the width limits the text.
    const QRectF bounds
        = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, m_text);
    // An empty text still takes the height of one line.
    return std::max(qCeil(bounds.height()), qCeil(metrics.height()));
}

void PrefsText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(m_color.resolve());
    if (m_lines == Lines::one) {
        const QString shown = QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(rect(), static_cast<int>(m_alignment) | Qt::TextSingleLine, shown);
    } else {
        painter.drawText(rect(), static_cast<int>(m_alignment) | Qt::TextWordWrap, m_text);
    }
}
