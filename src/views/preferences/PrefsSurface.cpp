#include "views/preferences/PrefsSurface.h"

#include <QPainter>
#include <QPainterPath>

PrefsSurface::PrefsSurface(ThemeColor fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{
}

void PrefsSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_radius <= 0) {
        painter.fillRect(rect(), m_fill.resolve());
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, m_fill.resolve());
}
