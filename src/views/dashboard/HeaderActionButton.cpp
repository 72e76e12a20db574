/*
 * Paints a small square button and turns mouse and key input into signals, while its owner feeds
 * the active and hovered states back in. The pointer's coming and going is only reported; the look
 * changes when setHovered is called, which eases m_hoverProgress between 0 and 1. paintEvent
 * blends the idle colours by that number. The setters return early when nothing changes, which
 * spares repaints and keeps a running ease from starting over.
 */
#include "views/dashboard/HeaderActionButton.h"

#include "views/dashboard/MotionCurves.h"
#include "views/theme/FocusRing.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/SymbolImage.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal stackedInkHeight = 0.42;

// Blends each channel in a straight line, alpha included: 0 gives `from`, 1 gives `to`.
QColor mix(const QColor& from, const QColor& to, qreal amount)
{
    const auto lerp = [amount](float a, float b) { return a + (b - a) * static_cast<float>(amount); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
        lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

} // namespace

HeaderActionButton::HeaderActionButton(PastelTone activeTone, QWidget* parent)
    : QWidget(parent)
    , m_activeTone(activeTone)
{
    setFixedSize(side, side);
    // Without this attribute Qt does not repaint the widget by itself when the pointer enters or
    // leaves; the enter and leave events still arrive.
    setAttribute(Qt::WA_Hover, false);
    // Tab reaches it; a click does not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    m_hoverAnimation.setDuration(MotionCurves::hoverDurationMs);
    m_hoverAnimation.setEasingCurve(MotionCurves::easeOut());
    connect(&m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverProgress = value.toReal();
        update();
    });
}

void HeaderActionButton::setSymbols(const QStringList& symbols, qreal fontSize, qreal spacing)
{
    if (symbols == m_symbols && fontSize == m_fontSize && spacing == m_spacing)
        return;
    m_symbols = symbols;
    m_fontSize = fontSize;
    m_spacing = spacing;
    update();
}

void HeaderActionButton::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

void HeaderActionButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // The new ease starts from the progress reached so far, so a change of direction does not
    // jump: a pointer that leaves at 0.4 eases from 0.4 back to 0.
    m_hoverAnimation.stop();
    const qreal target = hovered ? 1 : 0;
    // A button that is not visible takes its end state at once, so it does not appear halfway
    // through an ease when it is next shown.
    if (!isVisible()) {
        m_hoverProgress = target;
        return;
    }
    m_hoverAnimation.setStartValue(m_hoverProgress);
    m_hoverAnimation.setEndValue(target);
    m_hoverAnimation.start();
}

void HeaderActionButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit pointerEntered();
}

void HeaderActionButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit pointerLeft();
}

void HeaderActionButton::mousePressEvent(QMouseEvent* event)
{
    // Only the left button arms a click. Another button pressed meanwhile disarms it, and its
    // event is left unaccepted so that it goes on to the parent.
    m_pressed = event->button() == Qt::LeftButton;
    event->setAccepted(m_pressed);
}

void HeaderActionButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs both the press and the release on the button; dragging off before letting go
    // cancels it.
    const bool click
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before the signal goes out, so a handler that runs its own event loop finds the
    // button already released.
    m_pressed = false;
    if (click)
        emit clicked();
}

void HeaderActionButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The press itself triggers the click, without waiting for the release. Other keys go to the
    // base class, which lets them travel on to the parent.
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HeaderActionButton::focusInEvent(QFocusEvent* event)
{
    m_keyboardFocus = FocusRing::showsFor(event->reason(), m_keyboardFocus);
    update();
    QWidget::focusInEvent(event);
}

// m_keyboardFocus keeps its value here because the next focusInEvent hands the old one to
// FocusRing::showsFor; paintEvent tests hasFocus() as well, so no ring stays behind.
void HeaderActionButton::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void HeaderActionButton::paintEvent(QPaintEvent* /*event*/)
{
    QColor fill;
    QColor symbol;
    if (m_active) {
        const ToneColors tone = KestroTheme::colors(m_activeTone);
        fill = tone.pillBg;
        symbol = tone.fg;
    } else {
        fill = KestroTheme::neutralSubtleBg();
        // At full hover the fill keeps 0.78 of its own alpha, halfway 0.89.
        fill.setAlphaF(fill.alphaF() * static_cast<float>(1 - 0.22 * m_hoverProgress));
        symbol = mix(KestroTheme::textSecondary(), KestroTheme::textPrimary(), m_hoverProgress);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);

    // Each symbol in its own square, stacked so that their inks (a chevron, with the room the symbol leaves
    // around it, takes about 0.42 of its square's height) are `spacing` apart.
    const qreal box = SymbolImage::sideForFontSize(m_fontSize);
    // With a box of 10 and a spacing of 2 the step is 6.2, so two symbols centre at 9.9 and 16.1,
    // evenly around the middle at 13. A single symbol has step 0 and sits at 13.
    const qreal step = m_symbols.size() > 1 ? box * stackedInkHeight + m_spacing : 0;
    const qreal firstCentre = side / 2.0 - step * static_cast<qreal>(m_symbols.size() - 1) / 2.0;
    for (qsizetype i = 0; i < m_symbols.size(); ++i) {
        const qreal centreY = firstCentre + step * static_cast<qreal>(i);
        SymbolImage::paint(
            painter, QRectF(side / 2.0 - box / 2, centreY - box / 2, box, box), m_symbols[i], symbol);
    }

    if (hasFocus() && m_keyboardFocus) {
        QPainterPath outline;
        // Drawn 1 point inside the edge, so the widget's bounds cut off less of the ring; the
        // radius shrinks by the same 1 to keep the corners parallel.
        outline.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
        FocusRing::paint(painter, outline);
    }
}
