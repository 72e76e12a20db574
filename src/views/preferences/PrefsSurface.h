#pragma once

#include <QWidget>

#include <optional>

#include "views/theme/ThemeColor.h"

// A plain area of the preferences filled with a theme colour, with rounded corners or none;
// holds whatever layout the caller gives it; optionally outlined with a hairline.
class PrefsSurface final : public QWidget {
    Q_OBJECT

public:
    PrefsSurface(ThemeColor fill, qreal radius, QWidget* parent = nullptr);
    PrefsSurface(
        ThemeColor fill, qreal radius, ThemeColor stroke, qreal strokeWidth, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_fill;
    qreal m_radius;
    std::optional<ThemeColor> m_stroke;
    qreal m_strokeWidth = 0;
};
