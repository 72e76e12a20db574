#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

#include "models/CoreTierUsage.h"
#include "views/theme/ThemeColor.h"

// One tier of cores: its name and average over one vertical bar per core, the cells sharing the
// row's width. Bars turn orange from 75 % and red from 90 %.
class CoreBarRowView : public QWidget {
    Q_OBJECT

public:
    CoreBarRowView(CoreTierUsage tier, ThemeColor accent, QWidget* parent = nullptr);

    void setTier(CoreTierUsage tier);
    void setAccent(ThemeColor accent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr qreal spacing = 4;
    static constexpr qreal cellHeight = 18;
    static constexpr qreal cellGap = 3;
    static constexpr qreal cellRadius = 4;
    static constexpr qreal minimumBarHeight = 3;

    // The header's average, "%.0f%%"; a value that is not finite counts as 0.
    static QString averageText(double averagePercent);
    // The height of a core's bar in a cell `height` tall: its share of the cell, at least 3 pt; a
    // usage that is not finite counts as 0.
    static qreal barHeight(double usagePercent, qreal height = CoreBarRowView::cellHeight);
    // Red from 90 %, orange from 75 %, else the accent (also for a usage that is not finite).
    static ThemeColor barColor(double usagePercent, const ThemeColor& accent);
    // The cells of `count` cores sharing `barsRect`, left to right.
    static std::vector<QRectF> cellRects(size_t count, const QRectF& barsRect);
    // The row's height: the header line, the spacing and the cells.
    static qreal rowHeight();

    // Draws the row from the top of `rect`: the header, then the cells.
    static void paint(
        QPainter& painter, const QRectF& rect, const CoreTierUsage& tier, const ThemeColor& accent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CoreTierUsage m_tier;
    ThemeColor m_accent;
};
