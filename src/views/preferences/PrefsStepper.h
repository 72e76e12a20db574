#pragma once

#include <QFont>
#include <QWidget>

#include <cstdint>
#include <functional>

// A stepper of the preferences: its label (the value as the caller words it) and a small
// minus/plus control that moves the value by one step between first and last, stopping at the
// ends. The arrow keys Up and Down step it while it has the focus. stepped() announces the
// user's steps only; setValue() (the value the setting holds, also one beyond the ends) never does.
class PrefsStepper final : public QWidget {
    Q_OBJECT

public:
    PrefsStepper(int first, int last, int step, std::function<QString(int64_t)> label, QFont labelFont,
        QWidget* parent = nullptr);

    int64_t value() const { return m_value; }
    void setValue(int64_t value);
    QString labelText() const { return m_label(m_value); }

    // One step down (-1) or up (+1), never past an end; from beyond an end, a step towards the
    // range lands on that end.
    void stepBy(int direction);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void stepped(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF controlRect() const;

    int m_first;
    int m_last;
    int m_step;
    int64_t m_value;
    std::function<QString(int64_t)> m_label;
    QFont m_labelFont;
};
