/*
 * Replaces the look and mouse handling of QSlider and leaves the keys to it. Both kinds of user
 * input end in setValue(), whose valueChanged is passed on as moved() unless m_syncing says that
 * setPosition() caused it. trackRect() is the shared geometry: positionAt() turns a pointer into a
 * step with it and paintEvent() turns the value back into a knob place.
 */
#include "views/preferences/PrefsSlider.h"

#include "views/theme/KestroTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr qreal knobSide = 18;
constexpr qreal trackHeight = 4;
} // namespace

PrefsSlider::PrefsSlider(int first, int last, PastelTone tone, QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
    , m_tone(tone)
{
    setRange(first, last);
    setSingleStep(1);
    // A tenth of the range, but at least one step: 0 to 60 pages by 6, while 0 to 5 would give 0
    // and pages by 1.
    setPageStep(std::max(1, (last - first) / 10));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractSlider::valueChanged, this, [this](int position) {
        if (!m_syncing)
            emit moved(position);
    });
}

void PrefsSlider::setPosition(int position)
{
    // valueChanged fires inside setValue(), so the flag has to cover exactly that call.
    m_syncing = true;
    setValue(std::clamp(position, minimum(), maximum()));
    m_syncing = false;
}

QSize PrefsSlider::sizeHint() const
{
    return {160, qCeil(knobSide) + 4};
}

QSize PrefsSlider::minimumSizeHint() const
{
    return {60, qCeil(knobSide) + 4};
}

QRectF PrefsSlider::trackRect() const
{
    // Half the knob plus 1, so the knob stays inside the widget at both ends; a width of 160 gives
    // a track from 10 to 150.
    const qreal inset = knobSide / 2 + 1;
    // The minimum width of 1 keeps positionAt() from dividing by zero in a very narrow widget.
    return {inset, (height() - trackHeight) / 2, std::max(width() - 2 * inset, 1.0), trackHeight};
}

int PrefsSlider::positionAt(qreal x) const
{
    const QRectF track = trackRect();
    // Rounds to the nearest step. With a range of 0 to 10 and a track from 10 to 150, x = 66 gives
    // 56 / 140 = 0.4 and so step 4; a pointer beyond the track gives the nearer end.
    const qreal fraction = std::clamp((x - track.left()) / track.width(), 0.0, 1.0);
    return minimum() + static_cast<int>(std::lround(fraction * (maximum() - minimum())));
}

void PrefsSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    setSliderDown(true);
    // The knob jumps to the pointer at once, and a drag carries on from there.
    setValue(positionAt(event->position().x()));
    event->accept();
}

void PrefsSlider::mouseMoveEvent(QMouseEvent* event)
{
    // The pointer may leave the widget during a drag; positionAt() then holds the value at that
    // end.
    if (m_dragging)
        setValue(positionAt(event->position().x()));
    event->accept();
}

void PrefsSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging) {
        m_dragging = false;
        setSliderDown(false);
    }
    event->accept();
}

void PrefsSlider::wheelEvent(QWheelEvent* event)
{
    // A page scrolled past its end would hand the turn to the slider under the pointer and
    // change a setting nobody meant to touch; the page, or nothing, takes it.
    event->ignore();
}

void PrefsSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const qreal span = maximum() - minimum();
    // A range of a single step has no span to divide by, so the knob rests at the left.
    const qreal fraction = span > 0 ? (value() - minimum()) / span : 0;
    const qreal knobX = track.left() + fraction * track.width();
    painter.setPen(Qt::NoPen);
    painter.setBrush(KestroTheme::trackBg());
    painter.drawRoundedRect(track, trackHeight / 2, trackHeight / 2);
    painter.setBrush(KestroTheme::colors(m_tone).fg);
    painter.drawRoundedRect(QRectF(track.left(), track.top(), knobX - track.left(), trackHeight),
        trackHeight / 2, trackHeight / 2);

    const QRectF knob(knobX - knobSide / 2, (height() - knobSide) / 2, knobSide, knobSide);
    painter.setPen(QPen(QColor(0, 0, 0, 45), 0.75));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
    if (hasFocus()) {
        QColor ring = KestroTheme::colors(PastelTone::blue).fg;
        ring.setAlphaF(0.6F);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(knob.adjusted(-1, -1, 1, 1));
    }
}
