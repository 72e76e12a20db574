#pragma once

#include <QWidget>

#include "models/DashboardVisualStyle.h"
#include "views/theme/ToneColors.h"

// A miniature dashboard in one card style, 102 pt high: three rows of fixed sample values on a
// small panel over a tinted backdrop. It reads no live data. Main thread only.
class VisualStyleMiniPreview final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal height = 102;

    explicit VisualStyleMiniPreview(DashboardVisualStyle style, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Paints the miniature of `style` filling `box`.
    static void paint(QPainter& painter, const QRectF& box, DashboardVisualStyle style);
    // The header of one miniature row: the symbol square, the label and the value pill.
    static void miniRowHeader(QPainter& painter, const QRectF& row, const ToneColors& tone,
        const QString& icon, const QString& label, const QString& value, bool isPastel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DashboardVisualStyle m_style;
};
