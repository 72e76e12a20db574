/*
 * Draws a text label and turns a left press and release on it into a clicked signal. The size
 * follows from text and font, so a new text calls updateGeometry to make the layout ask for
 * sizeHint again.
 */
#include "views/dashboard/PlainTextButton.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

PlainTextButton::PlainTextButton(QString text, QFont font, ThemeColor color, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_font(std::move(font))
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlainTextButton::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QSize PlainTextButton::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text) + 2 * horizontalPadding)),
        static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding))};
}

void PlainTextButton::mousePressEvent(QMouseEvent* event)
{
    // Other buttons leave the event unaccepted, so it passes on to the parent widget.
    m_pressed = event->button() == Qt::LeftButton;
    event->setAccepted(m_pressed);
}

void PlainTextButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the widget cancels the click.
    const bool click
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before the signal, so that a slot finds the button at rest.
    m_pressed = false;
    if (click)
        emit clicked();
}

void PlainTextButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_color.resolve());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, m_text);
}
