#include "views/statusarea/StripStatusBar.h"
#include "views/statusarea/TrayStatusItem.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <limits>

namespace {

// The strip keeps the first items that fit between its margins and drops the rest at the right.
TEST(StripFitting, KeepsTheLeftItemsThatFit)
{
    // Margins of 6 on both sides, 6 between items.
    const std::vector<qreal> widths {121, 54, 54};
    const struct {
        qreal available;
        std::size_t count;
    } cases[] = {{1000, 3}, {133, 1}, {132, 0}, {193, 2}, {192, 1}, {253, 3}, {252, 2}, {360, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(StripStatusBar::fittingCount(widths, c.available), c.count) << c.available;
}

// An image drawn for the slot fills it as it is, never drawn larger than the slot allows.
TEST(TrayFitting, PixelRatioForTheSlot)
{
    const struct {
        int side;
        qreal width;
        qreal screen;
        qreal ratio;
    } cases[] = {
        {22, 22, 1, 1},
        {22, 26, 1, 22.0 / 26},
        {16, 26, 1, 16.0 / 26},
        {64, 26, 1, 64.0 / 26},
        {64, 20, 1, 64.0 / 22},
        {22, 26, 2, 44.0 / 26},
        {22, 0, 1, 1},
        {22, std::numeric_limits<qreal>::quiet_NaN(), 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TrayStatusItem::fittingRatio(c.side, c.width, c.screen), c.ratio)
            << c.side << ' ' << c.width;
}

TEST(TrayFitting, AnImageDrawnForTheSlotIsCopiedPixelForPixel)
{
    QImage image(22, 19, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixelColor(0, 0, Qt::white);
    image.setPixelColor(21, 18, Qt::white);
    image.setDevicePixelRatio(22.0 / 26);
    const QImage square = TrayStatusItem::fittedSquare(image, 22, 1).toImage();
    ASSERT_EQ(square.size(), QSize(22, 22));
    // Centred vertically, whole pixels: (22 - 19) / 2 rounded down.
    EXPECT_EQ(square.pixelColor(0, 1), QColor(Qt::white));
    EXPECT_EQ(square.pixelColor(21, 19), QColor(Qt::white));
    EXPECT_EQ(qAlpha(square.pixel(1, 1)), 0);
}

QImage filled(QColor colour)
{
    QImage image(22, 22, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The panel is judged by what shows where the icon is transparent, not by the icon's own ink.
TEST(TrayPanel, DarkOrLightFromThePixelsAroundTheInk)
{
    QImage icon(22, 22, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    for (int y = 4; y < 18; ++y) {
        for (int x = 4; x < 18; ++x)
            icon.setPixelColor(x, y, Qt::white);
    }
    QImage darkPanel = filled(QColor(30, 30, 32));
    QImage lightPanel = filled(QColor(240, 240, 240));
    // White ink on the dark panel, dark ink on the light one: the ink does not count.
    for (int y = 4; y < 18; ++y) {
        for (int x = 4; x < 18; ++x) {
            darkPanel.setPixelColor(x, y, Qt::white);
            lightPanel.setPixelColor(x, y, Qt::black);
        }
    }
    EXPECT_EQ(TrayStatusItem::isDarkBehind(darkPanel, icon), std::optional<bool>(true));
    EXPECT_EQ(TrayStatusItem::isDarkBehind(lightPanel, icon), std::optional<bool>(false));
    // A mid-grey green panel reads light by luminance, a saturated blue one dark.
    EXPECT_EQ(TrayStatusItem::isDarkBehind(filled(QColor(40, 200, 40)), icon), std::optional<bool>(false));
    EXPECT_EQ(TrayStatusItem::isDarkBehind(filled(QColor(40, 40, 230)), icon), std::optional<bool>(true));
}

TEST(TrayPanel, NothingWhenThePanelCannotBeSeen)
{
    QImage covering(22, 22, QImage::Format_ARGB32_Premultiplied);
    covering.fill(Qt::white);
    EXPECT_EQ(TrayStatusItem::isDarkBehind(filled(Qt::black), covering), std::nullopt);
    EXPECT_EQ(TrayStatusItem::isDarkBehind(QImage(), covering), std::nullopt);
    QImage clear(10, 10, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    EXPECT_EQ(TrayStatusItem::isDarkBehind(filled(Qt::black), clear), std::nullopt);
}

} // namespace
