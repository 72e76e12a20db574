#pragma once

#include <QString>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include "views/theme/PastelTone.h"

// A square button of the dashboard header: a symbol (or a small stack of them) on a rounded
// square. Active, it shows its tone whatever the pointer does; idle, it brightens its symbol and
// dims its fill while it is the hovered button, easing over 0.12 s. It reports the pointer
// entering and leaving and leaves the hover decision to the header's owner. It has no tool tip of
// its own: the header's badge names it, and a second label beside the badge would spill past the
// panel; its owner gives it the badge's text as its accessible name. Tab reaches it (with a ring
// while the keyboard brought the focus), Space and Return press it.
class HeaderActionButton : public QWidget {
    Q_OBJECT

public:
    HeaderActionButton(PastelTone activeTone, QWidget* parent = nullptr);

    // Symbols drawn one above the other, centred, `spacing` apart, at `fontSize`.
    void setSymbols(const QStringList& symbols, qreal fontSize, qreal spacing);
    const QStringList& symbols() const { return m_symbols; }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Whether this is the hovered button; the look eases to it.
    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override { return {side, side}; }

    static constexpr int side = 26;
    static constexpr qreal cornerRadius = 8.5;

signals:
    void clicked();
    void pointerEntered();
    void pointerLeft();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PastelTone m_activeTone;
    QStringList m_symbols;
    qreal m_fontSize = 11;
    qreal m_spacing = 0;
    bool m_active = false;
    bool m_hovered = false;
    bool m_pressed = false;
    // The ring shows for focus the keyboard brought, not for a window's first focus.
    bool m_keyboardFocus = false;
    // 0 not hovered ... 1 hovered.
    qreal m_hoverProgress = 0;
    QVariantAnimation m_hoverAnimation;
};
