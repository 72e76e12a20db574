#pragma once

#include <QPainter>
#include <QRectF>
#include <QWidget>

#include <vector>

#include "views/theme/BarSegment.h"

// A capsule track split into coloured capsules, one per segment of a visible share, left to right
// in the given order and sitting at the left end.
class SegmentedBarView : public QWidget {
    Q_OBJECT

public:
    SegmentedBarView(std::vector<BarSegment> segments, qreal height, QWidget* parent = nullptr);

    void setSegments(std::vector<BarSegment> segments);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Segments at this share or below take no room at all.
    static constexpr double visibleAbove = 0.005;
    static constexpr qreal padding = 1.5;
    static constexpr qreal gap = 2;
    static constexpr qreal minimumWidth = 4;

    struct Piece {
        size_t index; // into the segments given
        QRectF rect;
    };
    // Where each visible segment lies in a bar filling `rect`. A segment is at least 4 pt wide even
    // where the minimums overflow the bar; the capsule clip cuts the overflow.
    static std::vector<Piece> layout(const std::vector<BarSegment>& segments, const QRectF& rect);

    // Draws the track filling `rect` and the segments over it.
    static void paint(QPainter& painter, const QRectF& rect, const std::vector<BarSegment>& segments);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<BarSegment> m_segments;
    qreal m_height;
};
