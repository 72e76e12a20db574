/*
 * Follows segments of a bar from their fractions to pixels. BarSegment bounds its fraction when it
 * is built, SegmentedBarView::layout turns segments and a rectangle into placed pieces that carry
 * the index of their segment, and paint draws them over a track cut to a capsule. The layout cases
 * fix the geometry: 1.5 of padding on each side, gaps of 2, a minimum width of 4, and no piece for
 * a fraction of 0.005 or less.
 */
#include "views/theme/SegmentedBarView.h"
#include "views/theme/KestroTheme.h"

#include <QImage>

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

BarSegment segment(double fraction)
{
    return {QStringLiteral("s"), fraction, ThemeColor(QColor(Qt::red))};
}

TEST(BarSegment, ClampsItsFraction)
{
    // NaN compares false with everything, so its result depends on how the clamp is written; the
    // rule kept here is that it counts as full.
    const struct {
        double given, stored;
    } cases[] = {{1.7, 1}, {-0.2, 0}, {nan, 1}, {inf, 1}, {-inf, 0}, {0.42, 0.42}, {0, 0}, {1, 1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(segment(c.given).fraction, c.stored) << c.given;
}

TEST(SegmentedBarView, Layout)
{
    // Padding and gaps come off before the fractions apply: two halves of 100 share 100 - 3 - 2 =
    // 95, so each is 47.5 wide and the second starts at 1.5 + 47.5 + 2 = 51. Where the minimum of
    // 4 does not fit, pieces run past the bar's end instead of shrinking.
    const struct {
        const char* name;
        std::vector<double> fractions;
        qreal width;
        std::vector<std::pair<qreal, qreal>> pieces; // left, width
    } cases[] = {
        {"all at 0.005 or below: bare track", {0.005, 0.001, 0}, 100, {}},
        {"two halves of a 100-pt bar", {0.5, 0.5}, 100, {{1.5, 47.5}, {51, 47.5}}},
        {"0.006 is drawn at least 4 pt wide", {0.006}, 100, {{1.5, 4}}},
        {"invisible segments take no gap", {0.3, 0.0, 0.2}, 100,
            {{1.5, 0.3 * 95}, {1.5 + 0.3 * 95 + 2, 0.2 * 95}}},
        {"one full segment", {1.0}, 100, {{1.5, 97}}},
        {"minimums overflow a narrow bar", {0.5, 0.5, 0.5}, 6, {{1.5, 4}, {7.5, 4}, {13.5, 4}}},
        {"a bar narrower than its padding", {1.0}, 2, {{1.5, 4}}},
        {"no segments", {}, 100, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BarSegment> segments;
        for (const double f : c.fractions)
            segments.push_back(segment(f));
        const auto pieces = SegmentedBarView::layout(segments, QRectF(0, 0, c.width, 8));
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_NEAR(pieces[i].rect.left(), c.pieces[i].first, 1e-9);
            EXPECT_NEAR(pieces[i].rect.width(), c.pieces[i].second, 1e-9);
            EXPECT_DOUBLE_EQ(pieces[i].rect.top(), 1.5);
            EXPECT_DOUBLE_EQ(pieces[i].rect.height(), 5);
        }
    }
    // The pieces name the segments they show.
    const auto pieces
        = SegmentedBarView::layout({segment(0), segment(0.4), segment(0.6)}, QRectF(0, 0, 100, 8));
    // The zero segment gets no piece, so positions in the result shift; the index still counts
    // from the start of the input.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].index, 1u);
    EXPECT_EQ(pieces[1].index, 2u);
    // A NaN width gives no pieces rather than rectangles with NaN edges.
    EXPECT_TRUE(SegmentedBarView::layout({segment(0.5)}, QRectF(0, 0, nan, 8)).empty());
}

TEST(SegmentedBarView, PaintsTrackAndSegmentsInsideTheCapsule)
{
    // There is no fixture here, so the test picks the appearance itself before it compares theme
    // colours.
    KestroTheme::setDarkAppearance(false);
    QImage image(QSize(100, 10) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SegmentedBarView::paint(painter, QRectF(0, 0, 100, 10),
        {BarSegment(QStringLiteral("a"), 0.5, ThemeColor(QColor(Qt::red))),
            BarSegment(
                QStringLiteral("b"), 0.7, ThemeColor::tone(PastelTone::blue, ThemeColor::ToneRole::fg))});
    painter.end();
    // pixelColor takes device pixels: at ratio 2, (40, 10) is the point (20, 5) in the first
    // piece, which spans 1.5 to 49, and (160, 10) is (80, 5) in the second, which starts at 51.
    EXPECT_EQ(image.pixelColor(40, 10).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(image.pixelColor(160, 10).rgb(), KestroTheme::colors(PastelTone::blue).fg.rgb());
    // The overflowing second segment is cut at the capsule's round end.
    EXPECT_EQ(qAlpha(image.pixel(199, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

} // namespace
