/*
 * Checks the row of per-core bars: the height and colour of a bar, the average's text, the
 * division of the width into cells, and the painted result. The painting test ties these together,
 * as it uses cellRects to find each bar and probes just inside or above the height that barHeight
 * gives.
 */
#include "views/theme/CoreBarRowView.h"
#include "views/theme/KestroTheme.h"

#include <QImage>

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(CoreBarRowView, BarHeightAndColour)
{
    KestroTheme::setDarkAppearance(false);
    const QColor accent(11, 142, 245);
    const QColor orange = KestroTheme::colors(PastelTone::orange).fg;
    const QColor red = KestroTheme::colors(PastelTone::red).fg;
    // A bar gets 0.18 pt per percent, at least 3 and at most 18: 50 % gives 9, 10 % is lifted from
    // 1.8 to 3, and 130 % stops at 18. Orange starts at exactly 75 and red at exactly 90. Infinity
    // is drawn as idle, not as full load.
    const struct {
        double usage;
        qreal height;
        QColor color;
    } cases[] = {
        {0, 3, accent},
        {10, 3, accent}, // 1.8 pt would be below the minimum
        {50, 9, accent},
        {74.9, 74.9 * 0.18, accent},
        {75, 13.5, orange},
        {89.9, 89.9 * 0.18, orange},
        {90, 16.2, red},
        {130, 18, red},
        {-20, 3, accent},
        {nan, 3, accent},
        {inf, 3, accent},
        {-inf, 3, accent},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(CoreBarRowView::barHeight(c.usage), c.height, 1e-9) << c.usage;
        EXPECT_EQ(CoreBarRowView::barColor(c.usage, ThemeColor(accent)).resolve(), c.color) << c.usage;
    }
}

TEST(CoreBarRowView, AverageTextIsLocaleFreeAndWhole)
{
    const struct {
        double average;
        const char* text;
    } cases[] = {{37.4, "37%"}, {37.5, "38%"}, {0, "0%"}, {100, "100%"}, {nan, "0%"}, {inf, "0%"}};
    for (const auto& c : cases)
        EXPECT_EQ(CoreBarRowView::averageText(c.average), QString::fromUtf8(c.text)) << c.average;
}

// Cells lie 3 pt apart. Four of them leave 109 - 9 = 100 pt, so each is 25 wide and starts 28
// after the last. Forty cores would need 117 pt for gaps alone, more than the 100 given.
TEST(CoreBarRowView, CellsShareTheWidth)
{
    const auto cells = CoreBarRowView::cellRects(4, QRectF(10, 20, 109, 18));
    ASSERT_EQ(cells.size(), 4u);
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_DOUBLE_EQ(cells[i].width(), 25);
        EXPECT_DOUBLE_EQ(cells[i].left(), 10 + 28.0 * static_cast<double>(i));
        EXPECT_DOUBLE_EQ(cells[i].height(), 18);
    }
    EXPECT_DOUBLE_EQ(cells.back().right(), 119);
    EXPECT_TRUE(CoreBarRowView::cellRects(0, QRectF(0, 0, 100, 18)).empty());
    // More cores than the row has room for: nothing rather than negative cells.
    EXPECT_TRUE(CoreBarRowView::cellRects(40, QRectF(0, 0, 100, 18)).empty());
}

TEST(CoreBarRowView, PaintsBarsFromTheBottomOfEachCell)
{
    KestroTheme::setDarkAppearance(false);
    CoreTierUsage tier;
    tier.name = QStringLiteral("Performance");
    tier.averagePercent = nan;
    for (const double usage : {0.0, 50.0, 80.0, 130.0, nan})
        tier.cores.push_back(CoreUsage {static_cast<int64_t>(tier.cores.size()), 0, usage, 0, 0});
    const qreal height = CoreBarRowView::rowHeight();
    // The height is rounded up to whole points so that a fractional row height does not cut off
    // the bottom of the bars.
    QImage image(QSize(160, static_cast<int>(std::ceil(height))) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QColor accent(11, 142, 245);
    CoreBarRowView::paint(painter, QRectF(0, 0, 160, height), tier, ThemeColor(accent));
    painter.end();

    // The bars take the lowest 18 pt of the row, so the probes measure up from the row's bottom
    // edge.
    const auto cells = CoreBarRowView::cellRects(5, QRectF(0, height - 18, 160, 18));
    const auto colourAt = [&](const QRectF& cell, qreal fromBottom) {
        return image.pixelColor(
            static_cast<int>(cell.center().x() * 2), static_cast<int>((cell.bottom() - fromBottom) * 2));
    };
    EXPECT_EQ(colourAt(cells[0], 1.5).rgb(), accent.rgb()); // 0 %: a 3-pt accent bar
    EXPECT_NE(colourAt(cells[0], 5).rgb(), accent.rgb()); // … and the track above it
    EXPECT_EQ(colourAt(cells[1], 8).rgb(), accent.rgb()); // 50 %: 9 pt
    EXPECT_NE(colourAt(cells[1], 10).rgb(), accent.rgb());
    // 80 % makes a bar of 14.4 pt, so a probe at 13 is still inside it.
    EXPECT_EQ(colourAt(cells[2], 13).rgb(), KestroTheme::colors(PastelTone::orange).fg.rgb());
    EXPECT_EQ(colourAt(cells[3], 17.5).rgb(), KestroTheme::colors(PastelTone::red).fg.rgb()); // full height
    EXPECT_EQ(colourAt(cells[4], 1.5).rgb(), accent.rgb());
}

} // namespace
