#pragma once

#include <QSlider>

#include "views/theme/PastelTone.h"

// A slider of the preferences over whole steps, first() to last(): a thin track, filled up to the
// knob in the tone's strong colour, and a white knob. The arrow keys, Page Up and Page Down, Home
// and End move it while it has the focus; the mouse wheel never does (it scrolls the page).
// moved() announces the user's moves only; setPosition() (the value the setting holds) never does.
class PrefsSlider final : public QSlider {
    Q_OBJECT

public:
    PrefsSlider(int first, int last, PastelTone tone, QWidget* parent = nullptr);

    // Shows `position`, brought into the slider's range.
    void setPosition(int position);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void moved(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRectF trackRect() const;
    int positionAt(qreal x) const;

    PastelTone m_tone;
    bool m_syncing = false;
    bool m_dragging = false;
};
