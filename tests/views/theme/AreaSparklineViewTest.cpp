/*
 * Checks the sparkline from its numbers to its pixels. scaleTop picks the value at the top of the
 * chart, seriesPoints maps values to positions under that top, and paint draws the track with up
 * to two series over it. The first tests compare the two calculations with worked values; the
 * later ones paint into transparent images at two pixels per point and read pixels back.
 * Non-finite input runs through all three steps, since samples, the maximum and the rectangle may
 * each carry it.
 */
#include "views/theme/AreaSparklineView.h"
#include "views/theme/KestroTheme.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A given maximum is used as it is but never below 1. Without one, the higher peak of both series
// is multiplied by 1.15 and again raised to at least 1: a peak of 10 gives 11.5, while 0.5 gives
// 0.575 and so 1. An empty primary counts as a peak of 1, hence 1.15 when there is no data at all.
TEST(AreaSparklineView, ScaleTop)
{
    using Series = std::vector<double>;
    const struct {
        const char* name;
        Series primary;
        std::optional<Series> secondary;
        std::optional<double> maxValue;
        double top;
    } cases[] = {
        {"a given maximum below 1 is raised to 1", {0.2, 0.3}, std::nullopt, 0.5, 1},
        {"a given maximum holds over larger values", {150, 20}, std::nullopt, 100, 100},
        {"all zero, automatic", {0, 0, 0}, std::nullopt, std::nullopt, 1},
        {"all negative, automatic", {-5, -2}, std::nullopt, std::nullopt, 1},
        {"peak 10 gets 15 % headroom", {3, 10, 7}, std::nullopt, std::nullopt, 11.5},
        {"small peak still reaches 1", {0.1, 0.5}, std::nullopt, std::nullopt, 1},
        {"empty primary counts as 1 beside a secondary peaking at 2", {}, Series {1, 2}, std::nullopt, 2.3},
        {"the higher of both peaks", {4, 1}, Series {2, 8}, std::nullopt, 9.2},
        {"an empty secondary is ignored", {10}, Series {}, std::nullopt, 11.5},
        {"empty everything: the empty primary counts as 1", {}, std::nullopt, std::nullopt, 1.15},
        {"non-finite values count as 0", {nan, 10, inf, -inf}, Series {nan}, std::nullopt, 11.5},
        {"only non-finite values", {nan, inf}, std::nullopt, std::nullopt, 1},
        {"a non-finite maximum counts as 0", {50}, std::nullopt, nan, 1},
        {"an infinite maximum counts as 0", {50}, std::nullopt, inf, 1},
    };
    for (const auto& c : cases) {
        // A null pointer means no second series, which the table keeps apart from a series that is
        // present but empty.
        EXPECT_NEAR(AreaSparklineView::scaleTop(c.primary, c.secondary ? &*c.secondary : nullptr, c.maxValue),
            c.top, 1e-9)
            << c.name;
    }
    // Headroom above the largest double stays finite.
    EXPECT_TRUE(
        std::isfinite(AreaSparklineView::scaleTop({std::numeric_limits<double>::max()}, nullptr, {})));
}

TEST(AreaSparklineView, SeriesPoints)
{
    const QSizeF size(100, 40);
    // x spans the width; 0 lies 3 pt above the bottom, the top 3 pt below the top edge.
    const auto points = AreaSparklineView::seriesPoints({0, 50, 100, 150, -20, nan, inf}, 100, size);
    ASSERT_EQ(points.size(), 7u);
    // Between the two 3 pt margins 34 of the 40 pt remain, so y is 37 - 34 * value / 100: 50 lands
    // on 20, and 150 is held at 3. Infinity goes to the bottom like NaN, not to the top. Seven
    // values make six steps of 100 / 6 across the width.
    const double expected[][2]
        = {{0, 37}, {100.0 / 6, 20}, {200.0 / 6, 3}, {50, 3}, {400.0 / 6, 37}, {500.0 / 6, 37}, {100, 37}};
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].x(), expected[i][0], 1e-9) << i;
        EXPECT_NEAR(points[i].y(), expected[i][1], 1e-9) << i;
    }

    // All zero with an automatic scale: a line 3 pt above the bottom.
    for (const QPointF& p : AreaSparklineView::seriesPoints({0, 0, 0}, 1, size))
        EXPECT_DOUBLE_EQ(p.y(), 37);

    // Two series of different lengths both span the whole width.
    EXPECT_DOUBLE_EQ(AreaSparklineView::seriesPoints({1, 2}, 10, size).back().x(), 100);
    EXPECT_DOUBLE_EQ(AreaSparklineView::seriesPoints({1, 2, 3, 4, 5}, 10, size).back().x(), 100);
}

// A line needs two values and a finite canvas larger than 4 pt each way. The last check, at 4.5 by
// 4.5, shows that a canvas just above that limit still gets its points.
TEST(AreaSparklineView, NothingToDraw)
{
    const struct {
        const char* name;
        std::vector<double> values;
        QSizeF size;
    } cases[] = {
        {"no values", {}, {100, 40}},
        {"one value", {5}, {100, 40}},
        {"width 4", {1, 2}, {4, 40}},
        {"height 4", {1, 2}, {100, 4}},
        {"negative size", {1, 2}, {-10, -10}},
        {"NaN width", {1, 2}, {nan, 40}},
        {"infinite height", {1, 2}, {100, inf}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(AreaSparklineView::seriesPoints(c.values, 1, c.size).empty()) << c.name;
    EXPECT_EQ(AreaSparklineView::seriesPoints({1, 2}, 1, {4.5, 4.5}).size(), 2u);
}

// Paints at two pixels per point onto a transparent image, so a pixel index is twice the point
// coordinate and an alpha of 0 means nothing was painted there.
QImage paintInto(const std::vector<double>& primary, const std::vector<double>* secondary,
    std::optional<double> maxValue, QSize size = {120, 40})
{
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    AreaSparklineView::paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), primary, secondary, maxValue,
        QColor(11, 142, 245), QColor(108, 56, 245));
    painter.end();
    return image;
}

TEST(AreaSparklineView, PaintsTrackAndSaneSeriesWhateverItIsGiven)
{
    KestroTheme::setDarkAppearance(false);
    // The track colour goes through a premultiplied pixel of the same format as the painted image,
    // so both are rounded alike before they are compared.
    QImage trackImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    trackImage.fill(KestroTheme::trackBg());
    const QRgb track = trackImage.pixel(0, 0);
    // Premultiplied fills of the same colour may differ by one unit per channel.
    const auto isTrack = [&](QRgb pixel) {
        return std::abs(qRed(pixel) - qRed(track)) <= 1 && std::abs(qGreen(pixel) - qGreen(track)) <= 1
            && std::abs(qBlue(pixel) - qBlue(track)) <= 1 && std::abs(qAlpha(pixel) - qAlpha(track)) <= 1;
    };
    const std::vector<double> weird {nan, inf, -inf, 1e308, -1e308, 0, 50};
    // The table holds pointers to these vectors, so they have to outlive it.
    const std::vector<double> empty;
    const std::vector<double> one {42};
    const struct {
        const char* name;
        std::vector<double> primary;
        const std::vector<double>* secondary;
        std::optional<double> maxValue;
        bool drawsSeries;
    } cases[] = {
        {"empty", {}, nullptr, std::nullopt, false},
        {"one point", {7}, &one, std::nullopt, false},
        {"empty primary, empty secondary", {}, &empty, 100.0, false},
        {"non-finite values", weird, &weird, std::nullopt, true},
        {"non-finite maximum", weird, nullptr, nan, true},
        {"constant", {5, 5, 5, 5}, nullptr, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = paintInto(c.primary, c.secondary, c.maxValue);
        // Away from the series and the rounded corners the track shows.
        EXPECT_TRUE(isTrack(image.pixel(image.width() / 2, 2)));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // Counts the pixels that are painted but differ from the bare track.
        int tinted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                tinted += !isTrack(image.pixel(x, y)) && qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        // The image is 240 by 80 pixels. A series has to tint more than 240 of them, over one per
        // column on average, while the corners' rim alone has to stay below 160.
        if (c.drawsSeries)
            EXPECT_GT(tinted, image.width());
        else
            EXPECT_LT(tinted, 4 * 40); // only the antialiased rim of the corners
    }
    // A canvas too small for series still gets its track; a non-finite rectangle draws nothing.
    const QImage small = paintInto({1, 2, 3}, nullptr, std::nullopt, {4, 30});
    // The image is 8 by 60 pixels, so this is its middle.
    EXPECT_TRUE(isTrack(small.pixel(4, 30)));
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    AreaSparklineView::paint(painter, QRectF(0, 0, nan, inf), {1, 2}, nullptr, {}, Qt::red, Qt::blue);
    painter.end();
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
}

TEST(AreaSparklineView, LineAndAreaSitWhereThePointsAre)
{
    // A flat series at half the scale in a 100×40 canvas: line at y 20, area below it only.
    const QImage image = paintInto({50, 50, 50}, nullptr, 100.0, {100, 40});
    const auto alphaAt = [&](qreal x, qreal y) { return qAlpha(image.pixel(int(x * 2), int(y * 2))); };
    // Pixel (100, 40) is the point (50, 20), on the line. Comparing rgb() leaves alpha out, so
    // only the colour counts.
    const QColor line = image.pixelColor(100, 40);
    EXPECT_EQ(line.rgb(), QColor(11, 142, 245).rgb());
    EXPECT_GT(alphaAt(50, 30), alphaAt(50, 10)); // the fill adds to the track below the line only
}

} // namespace
