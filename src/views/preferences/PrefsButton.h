#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>
#include <QVariantAnimation>

// The base of the preferences' buttons: a label the subclass paints, no bezel, no hover look.
// It dims while pressed, shows a ring while it has the focus the keyboard gave it (Tab reaches it, Space
// presses it), and blends between its unselected and selected looks: at once, or over the
// PrefsAnimation in progress when the selection changes. Main thread only.
class PrefsButton : public QAbstractButton {
    Q_OBJECT

public:
    // `cornerRadius`: that of the rounded outline the focus ring follows, inset by a point.
    explicit PrefsButton(QWidget* parent = nullptr, qreal cornerRadius = 8);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // How far the look has moved towards selected: 0 unselected, 1 selected.
    qreal selection() const { return m_selection; }

    // `a` at 0, `b` at 1.
    static QColor mix(const QColor& a, const QColor& b, qreal t);

protected:
    void paintEvent(QPaintEvent* event) final;
    void focusInEvent(QFocusEvent* event) override;
    // Paints the label at the current selection blend.
    virtual void paintButton(QPainter& painter) = 0;
    // The outline the focus ring follows: the button's rectangle inset by a point, rounded.
    virtual QPainterPath outline() const;
    // The selection changed (before any animation); the default updates the geometry.
    virtual void selectionChanged();

private:
    QVariantAnimation m_animation;
    qreal m_cornerRadius;
    bool m_selected = false;
    qreal m_selection = 0;
    // The ring shows for focus the keyboard brought, not for the focus a window hands its first
    // control when it opens.
    bool m_keyboardFocus = false;
};
