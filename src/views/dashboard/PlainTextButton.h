/*
 * Holds the text, font and colour from which the widget sizes and paints itself, with a flag that
 * links a press to its release.
 */
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include "views/theme/ThemeColor.h"

// A button that is just its text with a little padding: no bezel, no hover look.
class PlainTextButton : public QWidget {
    Q_OBJECT

public:
    PlainTextButton(QString text, QFont font, ThemeColor color, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    // Equal to sizeHint, so a layout is given no smaller minimum that would cut the text.
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal horizontalPadding = 4;
    static constexpr qreal verticalPadding = 2;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    ThemeColor m_color;
    // Set by a left press; any other press or any release clears it.
    bool m_pressed = false;
};
