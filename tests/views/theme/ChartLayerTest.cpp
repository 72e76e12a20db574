#include "views/theme/ChartLayer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

namespace {

QImage canvas(QSize size, qreal dpr)
{
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

QRect inkBounds(const QImage& image)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The layer lands on whole device pixels where the rectangle lies, whatever the painter's scale
// and translation.
TEST(ChartLayer, CoversTheRectangleInDevicePixels)
{
    const struct {
        qreal dpr;
        QPointF translation;
        QRectF rect;
        QRect expected; // device pixels
    } cases[] = {
        {1, {0, 0}, {10, 5, 30, 8}, {10, 5, 30, 8}},
        {2, {0, 0}, {10, 5, 30, 8}, {20, 10, 60, 16}},
        {2, {3.25, 1}, {10, 5, 30, 8}, {27, 12, 60, 16}}, // 26.5 rounds to 27
        {1.5, {0, 0}, {10, 4, 20, 6}, {15, 6, 30, 9}},
    };
    for (const auto& c : cases) {
        QImage image = canvas({64, 32}, c.dpr);
        QPainter painter(&image);
        painter.translate(c.translation);
        ChartLayer layer(painter, c.rect);
        ASSERT_FALSE(layer.isNull());
        EXPECT_DOUBLE_EQ(layer.scale(), c.dpr);
        EXPECT_EQ(layer.image().size(), c.expected.size());
        layer.image().fill(Qt::blue);
        layer.drawTo(painter);
        painter.end();
        EXPECT_EQ(inkBounds(image), c.expected);
        // Copied, not resampled: every covered pixel is the full colour.
        EXPECT_EQ(image.pixel(c.expected.topLeft()), QColor(Qt::blue).rgba());
        EXPECT_EQ(image.pixel(c.expected.bottomRight()), QColor(Qt::blue).rgba());
    }
}

TEST(ChartLayer, StartsTransparentAndIsNullForNothing)
{
    QImage image = canvas({40, 40}, 2);
    QPainter painter(&image);
    {
        ChartLayer layer(painter, QRectF(0, 0, 20, 20));
        layer.image().fill(Qt::red);
    }
    ChartLayer again(painter, QRectF(0, 0, 20, 20));
    EXPECT_EQ(again.image().pixel(5, 5), 0u);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const QRectF& rect :
        {QRectF(0, 0, 0, 10), QRectF(0, 0, -5, 10), QRectF(nan, 0, 10, 10), QRectF(0, 0, inf, 10)})
        EXPECT_TRUE(ChartLayer(painter, rect).isNull());
}

// A layer made while another is alive has pixels of its own.
TEST(ChartLayer, LayersAliveTogetherDoNotShare)
{
    QImage image = canvas({40, 40}, 1);
    QPainter painter(&image);
    ChartLayer outer(painter, QRectF(0, 0, 20, 20));
    outer.image().fill(Qt::red);
    ChartLayer inner(painter, QRectF(0, 0, 20, 20));
    inner.image().fill(Qt::green);
    EXPECT_EQ(outer.image().pixel(3, 3), QColor(Qt::red).rgba());
}

TEST(ChartLayer, ClipsToARoundedRectangle)
{
    QImage image = canvas({40, 20}, 2);
    QPainter painter(&image);
    ChartLayer layer(painter, QRectF(0, 0, 40, 20));
    layer.image().fill(Qt::black);
    layer.clipToRoundedRect(5); // 10 device pixels
    const QImage& pixels = layer.image();
    EXPECT_EQ(qAlpha(pixels.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(pixels.pixel(79, 39)), 0);
    EXPECT_EQ(qAlpha(pixels.pixel(79, 0)), 0);
    EXPECT_EQ(qAlpha(pixels.pixel(0, 39)), 0);
    // Straight edges stay whole from where the arcs end.
    EXPECT_EQ(qAlpha(pixels.pixel(10, 0)), 255);
    EXPECT_EQ(qAlpha(pixels.pixel(0, 10)), 255);
    EXPECT_EQ(qAlpha(pixels.pixel(69, 39)), 255);
    // A pixel the arc crosses, its centre 0.12 px outside the arc, about four tenths covered.
    EXPECT_NEAR(qAlpha(pixels.pixel(0, 6)), 97, 3);
    EXPECT_NEAR(qAlpha(pixels.pixel(79, 33)), 97, 3);
}

} // namespace
