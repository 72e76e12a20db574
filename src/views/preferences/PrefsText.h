#pragma once

#include <QFont>
#include <QWidget>

#include "views/theme/ThemeColor.h"

// A text of the preferences in a theme colour resolved when painted: on one line, cut with an
// ellipsis when too long, or wrapped over as many lines as it needs. Main thread only.
class PrefsText final : public QWidget {
    Q_OBJECT

public:
    enum class Lines { one, wrapped };

    PrefsText(
        QString text, QFont font, ThemeColor color, Lines lines = Lines::wrapped, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void setColor(ThemeColor color);
    void setFont(const QFont& font);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    ThemeColor m_color;
    Lines m_lines;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
