#pragma once

#include <QWidget>

#include "views/theme/ThemeColor.h"

// A plain area of the preferences filled with a theme colour, with rounded corners or none;
// holds whatever layout the caller gives it.
class PrefsSurface final : public QWidget {
    Q_OBJECT

public:
    PrefsSurface(ThemeColor fill, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_fill;
    qreal m_radius;
};
