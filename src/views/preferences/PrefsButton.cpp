/*
 * Keeps the logical selection apart from the painted blend: setSelected() flips m_selected at
 * once, while m_selection follows directly or through the animation, whose ticks repaint the
 * button. paintEvent() sets up the painter, lets the subclass draw through paintButton() and puts
 * the focus ring on top. Whether that ring may show was decided earlier, by the reason
 * focusInEvent() received.
 */
#include "views/preferences/PrefsButton.h"

#include "views/preferences/PrefsAnimation.h"
#include "views/theme/KestroTheme.h"

#include <QFocusEvent>
#include <QPainter>

PrefsButton::PrefsButton(QWidget* parent, qreal cornerRadius)
    : QAbstractButton(parent)
    , m_cornerRadius(cornerRadius)
{
    // Tab reaches every control; a click does not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    m_animation.setEasingCurve(PrefsAnimation::easeInOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_selection = value.toReal();
        update();
    });
}

void PrefsButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Called before the blend moves, so an override sees the new isSelected() beside the old
    // selection().
    selectionChanged();
    const qreal target = selected ? 1.0 : 0.0;
    // Needed for the instant change too, or a later tick would overwrite the target.
    m_animation.stop();
    const std::optional<int> duration = PrefsAnimation::currentDurationMs();
    if (duration && *duration > 0) {
        m_animation.setDuration(*duration);
        // Starting from the blend on screen avoids a jump: deselected at 0.4, the look runs from
        // 0.4 to 0.
        m_animation.setStartValue(m_selection);
        m_animation.setEndValue(target);
        m_animation.start();
    } else {
        m_selection = target;
        update();
    }
}

QColor PrefsButton::mix(const QColor& a, const QColor& b, qreal t)
{
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    const QColor ra = a.toRgb();
    const QColor rb = b.toRgb();
    const auto lerp = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    return QColor::fromRgbF(lerp(ra.redF(), rb.redF()), lerp(ra.greenF(), rb.greenF()),
        lerp(ra.blueF(), rb.blueF()), lerp(ra.alphaF(), rb.alphaF()));
}

void PrefsButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (isDown())
        painter.setOpacity(0.7);
    paintButton(painter);
    if (hasFocus() && m_keyboardFocus) {
        // Lifts the pressed dimming, so the ring keeps its strength.
        painter.setOpacity(1);
        QColor ring = KestroTheme::colors(PastelTone::blue).fg;
        ring.setAlphaF(0.6F);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline());
    }
}

void PrefsButton::focusInEvent(QFocusEvent* event)
{
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        m_keyboardFocus = true;
        break;
    // Coming back to the window keeps the earlier answer, so a ring the keyboard brought returns
    // and a hidden one stays hidden.
    case Qt::ActiveWindowFocusReason:
        break;
    default:
        m_keyboardFocus = false;
        break;
    }
    QAbstractButton::focusInEvent(event);
}

QPainterPath PrefsButton::outline() const
{
    QPainterPath path;
    // The ring's pen is 2 wide and centred on this path, so the inset of 1 keeps its outer edge
    // inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_cornerRadius, m_cornerRadius);
    return path;
}

void PrefsButton::selectionChanged()
{
    updateGeometry();
}
