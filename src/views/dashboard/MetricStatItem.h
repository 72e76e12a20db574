#pragma once

#include "views/theme/ThemeColor.h"

#include <QString>
#include <QWidget>

// One reading in a card: a coloured dot and its label at the left, the value at the right end of
// the width the item is given.
class MetricStatItem : public QWidget {
    Q_OBJECT

public:
    MetricStatItem(QString label, QString value, ThemeColor dotColor, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    const QString& value() const { return m_value; }
    void setLabel(const QString& label);
    void setValue(const QString& value);
    void setDotColor(const ThemeColor& dotColor);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_value;
    ThemeColor m_dotColor;
};
