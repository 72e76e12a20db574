#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

#include "views/theme/ThemeColor.h"

// One or two histories (oldest first) as filled areas under lines, on a rounded track. The second
// series is drawn over the first; each spans the whole width. Draws only what it is given.
class AreaSparklineView : public QWidget {
    Q_OBJECT

public:
    AreaSparklineView(std::vector<double> primary, std::optional<std::vector<double>> secondary,
        std::optional<double> maxValue, ThemeColor primaryColor, ThemeColor secondaryColor, qreal height,
        QWidget* parent = nullptr);

    void setSeries(std::vector<double> primary, std::optional<std::vector<double>> secondary);
    void setMaxValue(std::optional<double> maxValue);
    void setColors(ThemeColor primaryColor, ThemeColor secondaryColor);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr qreal trackRadius = 10;
    // Distance of a value of 0 from the bottom edge, and of the top of the scale from the top edge.
    static constexpr qreal inset = 3;

    // The value at the top edge (less the inset): a given maximum (at least 1), or the peak of
    // both series with 15 % headroom (at least 1). A value that is not finite counts as 0.
    static double scaleTop(const std::vector<double>& primary, const std::vector<double>* secondary,
        std::optional<double> maxValue);
    // The points of one series in a canvas of `size` (origin at its top-left); none when the
    // series has fewer than two values or the canvas is 4 pt or less either way.
    static std::vector<QPointF> seriesPoints(
        const std::vector<double>& values, double top, const QSizeF& size);

    // Draws the track filling `rect` and the series over it.
    static void paint(QPainter& painter, const QRectF& rect, const std::vector<double>& primary,
        const std::vector<double>* secondary, std::optional<double> maxValue, const QColor& primaryColor,
        const QColor& secondaryColor);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> m_primary;
    std::optional<std::vector<double>> m_secondary;
    std::optional<double> m_maxValue;
    ThemeColor m_primaryColor;
    ThemeColor m_secondaryColor;
    qreal m_height;
};
