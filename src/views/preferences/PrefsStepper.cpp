/*
 * Shows a worded value beside a minus/plus control and moves it by steps. Mouse and keys both go
 * through stepBy(), which finds the next value, stores it with setValue() and then emits
 * stepped(). The stored value may lie outside the range, so stepping, measuring and painting each
 * allow for that. controlRect() gives painting and hit testing the same geometry.
 */
#include "views/preferences/PrefsStepper.h"

#include "views/theme/KestroTheme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr QSizeF controlSize {38, 20};
constexpr qreal gap = 6;
} // namespace

PrefsStepper::PrefsStepper(
    int first, int last, int step, std::function<QString(int64_t)> label, QFont labelFont, QWidget* parent)
    : QWidget(parent)
    , m_first(first)
    , m_last(last)
    , m_step(step)
    , m_value(first)
    , m_label(std::move(label))
    , m_labelFont(std::move(labelFont))
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PrefsStepper::setValue(int64_t value)
{
    if (value == m_value)
        return;
    // Stored without clamping: the label must show what the setting holds, even outside the range.
    m_value = value;
    // sizeHint() measures the current value too, so a new one can change the width needed.
    updateGeometry();
    update();
}

void PrefsStepper::stepBy(int direction)
{
    // Only the direction leading further out is refused. With a range of 1 to 10 and a value of
    // 15, plus does nothing and minus goes to 10. Inside the range the clamp shortens the last
    // step: from 9 in steps of 4, plus gives 10, not 13.
    if (direction > 0 ? m_value >= m_last : m_value <= m_first)
        return;
    // A value beyond an end (held, never stepped to) steps onto that end first.
    const int64_t next = m_value < m_first ? m_first
        : m_value > m_last                 ? m_last
                           : std::clamp<int64_t>(m_value + direction * m_step, m_first, m_last);
    // Stored before the signal, so a receiver that asks for value() gets the new one, and one that
    // calls setValue() with the same number changes nothing.
    setValue(next);
    emit stepped(static_cast<int>(next));
}

QSize PrefsStepper::sizeHint() const
{
    // Room for the widest label the range can give, so the control never moves while stepping.
    const QFontMetricsF metrics(m_labelFont);
    qreal widest = 0;
    // The current value is measured as well, since one beyond the ends may have a wider label than
    // either.
    for (int64_t v : {int64_t {m_first}, int64_t {m_last}, m_value})
        widest = std::max(widest, metrics.horizontalAdvance(m_label(v)));
    // A label 50 wide needs 50 + 6 + 38 + 2 = 96; the height is at least 22.
    return {qCeil(widest + gap + controlSize.width() + 2),
        qCeil(std::max(metrics.height(), controlSize.height()) + 2)};
}

QSize PrefsStepper::minimumSizeHint() const
{
    // The minimum equals the hint, so a layout does not squeeze the label into the control.
    return sizeHint();
}

QRectF PrefsStepper::controlRect() const
{
    // Sits at the right edge with 1 to spare, so a wider widget gives its extra room to the label.
    return {width() - controlSize.width() - 1, (height() - controlSize.height()) / 2, controlSize.width(),
        controlSize.height()};
}

void PrefsStepper::mousePressEvent(QMouseEvent* event)
{
    const QRectF control = controlRect();
    // A press on the label is left for the parent; only the control itself steps.
    if (event->button() != Qt::LeftButton || !control.contains(event->position())) {
        event->ignore();
        return;
    }
    // The left half steps down; the exact centre counts as the right half and steps up.
    stepBy(event->position().x() < control.center().x() ? -1 : +1);
    event->accept();
}

void PrefsStepper::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Plus:
        stepBy(+1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Minus:
        stepBy(-1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Reached even when stepBy() was already at an end, so the key does not go on to a parent.
    event->accept();
}

void PrefsStepper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF control = controlRect();
    painter.setFont(m_labelFont);
    painter.setPen(KestroTheme::textPrimary());
    painter.drawText(
        QRectF(0, 0, control.left() - gap, height()), Qt::AlignRight | Qt::AlignVCenter, m_label(m_value));

    painter.setPen(QPen(KestroTheme::dividerColor(), 0.75));
    painter.setBrush(KestroTheme::rowSurfaceBg());
    painter.drawRoundedRect(control.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.drawLine(QPointF(control.center().x(), control.top() + 4),
        QPointF(control.center().x(), control.bottom() - 4));
    const auto glyph = [&](qreal cx, bool plus, bool enabled) {
        QColor ink = KestroTheme::textPrimary();
        if (!enabled)
            ink = KestroTheme::textMuted();
        painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
        const qreal cy = control.center().y();
        painter.drawLine(QPointF(cx - 3.5, cy), QPointF(cx + 3.5, cy));
        if (plus)
            painter.drawLine(QPointF(cx, cy - 3.5), QPointF(cx, cy + 3.5));
    };
    // The glyphs sit in the middle of each half, at 9.5 and 28.5 from the control's left. Their
    // conditions mirror the check in stepBy(), so a muted glyph marks a step that would do
    // nothing; keep the two in line.
    glyph(control.left() + control.width() / 4, false, m_value > m_first);
    glyph(control.left() + control.width() * 3 / 4, true, m_value < m_last);
    if (hasFocus()) {
        QColor ring = KestroTheme::colors(PastelTone::blue).fg;
        ring.setAlphaF(0.6F);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(control.adjusted(-0.5, -0.5, 0.5, 0.5), 6.5, 6.5);
    }
}
