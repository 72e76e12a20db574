/*
 * Fills the widget's rectangle with its theme colour, resolved at each paint rather than stored as
 * a fixed colour, and draws the outline only if the second constructor supplied one.
 */
#include "views/preferences/PrefsSurface.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

PrefsSurface::PrefsSurface(ThemeColor fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{
}

PrefsSurface::PrefsSurface(
    ThemeColor fill, qreal radius, ThemeColor stroke, qreal strokeWidth, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
    , m_stroke(stroke)
    , m_strokeWidth(strokeWidth)
{
}

void PrefsSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Square areas need no path or smoothing; returning here skips the outline too.
    if (m_radius <= 0) {
        painter.fillRect(rect(), m_fill.resolve());
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, m_fill.resolve());
    if (m_stroke) {
        // A pen is centred on its path, so half its width is taken off the rectangle and the
        // radius. With a radius of 12 and a stroke of 1, the path has 11.5 and the outer edge
        // still follows the fill.
        const qreal inset = m_strokeWidth / 2;
        painter.setPen(QPen(m_stroke->resolve(), m_strokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius - inset, m_radius - inset);
    }
}
