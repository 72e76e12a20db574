#pragma once

#include "views/theme/ThemeColor.h"

#include <QString>
#include <QWidget>

// A coloured dot followed by "label value" as one text: one part of the memory card's legend.
class CompactLegendDot : public QWidget {
    Q_OBJECT

public:
    CompactLegendDot(QString label, QString value, ThemeColor color, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    const QString& value() const { return m_value; }
    void setLabel(const QString& label);
    void setValue(const QString& value);
    void setColor(const ThemeColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text() const;

    QString m_label;
    QString m_value;
    ThemeColor m_color;
};
