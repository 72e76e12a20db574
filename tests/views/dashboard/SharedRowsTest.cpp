#include "views/dashboard/CompactLegendDot.h"
#include "views/dashboard/MetricStatItem.h"
#include "views/dashboard/MotionCurves.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The leftmost and rightmost columns with any ink, when `widget` is drawn `width` wide.
std::pair<int, int> inkColumns(QWidget& widget, int width)
{
    widget.resize(width, widget.sizeHint().height());
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 40) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

TEST(SharedRows, AStatItemSpreadsLabelAndValueOverTheWidthItIsGiven)
{
    MetricStatItem item(QStringLiteral("用户"), QStringLiteral("12.5%"), QColor(Qt::red));
    for (const int width : {item.sizeHint().width(), 200, 320}) {
        SCOPED_TRACE(width);
        const auto [left, right] = inkColumns(item, width);
        EXPECT_LE(left, 1); // the dot
        EXPECT_GE(right, width - 3); // the value's last digit
    }
}

TEST(SharedRows, ALegendDotIsAsWideAsItsDotAndText)
{
    CompactLegendDot dot(QStringLiteral("应用"), QStringLiteral("4.2G"), QColor(Qt::red));
    const int width = dot.sizeHint().width();
    const auto [left, right] = inkColumns(dot, width + 40);
    EXPECT_LE(left, 1);
    EXPECT_GE(right, width - 3);
    EXPECT_LT(right, width + 1);
}

TEST(MotionCurves, TheSpringSettlesOnItsTargetWithoutVisibleOvershoot)
{
    EXPECT_EQ(MotionCurves::springPosition(0), 0);
    EXPECT_EQ(MotionCurves::springPosition(1), 1);
    qreal peak = 0;
    for (int i = 0; i <= 1000; ++i)
        peak = std::max(peak, MotionCurves::springPosition(i / 1000.0));
    EXPECT_LT(peak, 1.01);
    // Settled to within a thousandth just before the end, so the final jump is invisible.
    EXPECT_NEAR(MotionCurves::springPosition(0.999), 1, 0.001);
    // Half way after roughly a fifth of the duration, as a spring of 0.24 s response does.
    EXPECT_GT(MotionCurves::springPosition(0.25), 0.5);
    EXPECT_LT(MotionCurves::springPosition(0.1), 0.5);
}

} // namespace
