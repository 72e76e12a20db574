#include "menubar/SmallSlotRates.h"

#include "menubar/MenuBarReadings.h"
#include "menubar/StatusItemRenderer.h"
#include "models/AppSettings.h"

#include "FakeKeyValueStore.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using R = StatusItemRenderer;

// The rows of `image` that hold ink, as runs of rows: {first, last}.
std::vector<std::pair<int, int>> inkRows(const QImage& image, int fromColumn = 0)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = fromColumn; x < image.width() && !ink; ++x)
            ink = qAlpha(image.pixel(x, y)) > 24;
        if (ink && !runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else if (ink)
            runs.emplace_back(y, y);
    }
    return runs;
}

int mostAlpha(const QImage& image, int top, int bottom, int fromColumn)
{
    int most = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = fromColumn; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

// For a slot under 22 pixels high (waybar's 16, an embedding tray's 18 to 20), the rates are two
// rows of numbers in full ink, each at least 5 pixels high and apart from the other, each behind
// its triangle, nothing cut at the image's edges; from 22 pixels on the two-row image with its
// arrows is drawn as before.
TEST(SmallSlotRates, TwoRowsOfNumbersThatReadAtSixteenPixels)
{
    FakeKeyValueStore store;
    AppSettings settings {store};
    MenuBarReadings readings;
    readings.network.downloadBytesPerSec = 1.5 * 1024 * 1024;
    readings.network.uploadBytesPerSec = 42 * 1024;
    for (const int height : {16, 18, 20, 22, 44}) {
        SCOPED_TRACE(height);
        const qreal ratio = height / R::imageHeight;
        const StatusItemImage drawn
            = R::renderModule(MenuBarModuleKind::network, readings, settings, true, ratio);
        const QImage image = drawn.image.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.height(), height);
        EXPECT_EQ(SmallSlotRates::applies(ratio), height < 22);
        if (!SmallSlotRates::applies(ratio))
            continue;
        const SmallSlotRates::Layout layout = SmallSlotRates::layout(ratio);
        EXPECT_EQ(image.width(), layout.width);
        EXPECT_GE(layout.capHeight, 5);
        // The numbers' column, right of the triangles.
        const int numbers = layout.width - layout.column - 1;
        const auto rows = inkRows(image, numbers);
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& [top, bottom] : rows) {
            EXPECT_GE(bottom - top + 1, layout.capHeight);
            EXPECT_EQ(mostAlpha(image, top, bottom, numbers), 255);
        }
        EXPECT_GE(rows[0].first, 0);
        EXPECT_LT(rows[1].second, height);
        // The triangles: one in each row, left of the numbers, a gap between them and the numbers.
        const QImage triangles = image.copy(0, 0, layout.triangle + 2, height);
        const auto marks = inkRows(triangles);
        ASSERT_EQ(marks.size(), 2u);
        EXPECT_TRUE(marks[0].first >= rows[0].first && marks[0].second <= rows[0].second);
        EXPECT_TRUE(marks[1].first >= rows[1].first && marks[1].second <= rows[1].second);
        for (int y = 0; y < height; ++y)
            EXPECT_LE(qAlpha(image.pixel(layout.triangle + 1, y)), 24) << y;
        // The download's triangle points down: its widest row on top; the upload's up.
        const auto span = [&](int y) {
            int n = 0;
            for (int x = 0; x < layout.triangle + 2; ++x)
                n += qAlpha(triangles.pixel(x, y)) > 128;
            return n;
        };
        EXPECT_GT(span(marks[0].first), span(marks[0].second));
        EXPECT_LT(span(marks[1].first), span(marks[1].second));
    }
}

} // namespace
