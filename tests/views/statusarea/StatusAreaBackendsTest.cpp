#include "views/statusarea/StripStatusBar.h"
#include "views/statusarea/TrayIcon.h"

#include "menubar/StatusItemRenderer.h"
#include "models/AppSettings.h"

#include "FakeDesktopWindows.h"
#include "FakeKeyValueStore.h"
#include "platform/DesktopColorScheme.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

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

// The strip is a panel of every virtual desktop: its window is asked there before and after it
// is first shown.
TEST(StripDesktops, TheStripIsOnEveryDesktop)
{
    struct DarkScheme final : DesktopColorScheme {
        Preference preference() const override { return Preference::dark; }
    } scheme;
    FakeDesktopWindows desktops;
    StripStatusBar strip(scheme, nullptr, &desktops);
    EXPECT_TRUE(desktops.allDesktops.empty());
    strip.insertItem(QStringLiteral("Mireval.Primary"), 0);
    ASSERT_TRUE(strip.isVisible());
    EXPECT_EQ(desktops.allDesktops, (std::vector<quintptr> {strip.winId(), strip.winId()}));
}

// The strip sits at the top of the work area the window manager publishes, under panels that
// reserve no band as well as those that do, and stays once that work area takes in its own band.
TEST(StripPlacement, AtTheWorkAreasTopUnderEveryPanel)
{
    const struct {
        const char* name;
        int workAreaTop;
        std::optional<int> othersTop;
        std::optional<int> ownTop;
        int top;
    } cases[] = {
        {"no panel", 0, 0, std::nullopt, 0},
        {"a top bar that reserves no band (GNOME's)", 32, 0, std::nullopt, 32},
        {"under that bar, the work area holding the strip's band", 56, 0, 32, 32},
        {"the same, a pixel off by rounding", 57, 0, 32, 32},
        {"a panel with a band", 26, 26, std::nullopt, 26},
        {"under it, the strip's band counted", 50, 26, 26, 26},
        {"a window manager not counting the strip yet", 32, 0, 32, 32},
        {"a panel came above the strip", 56, 40, 32, 40},
        {"a taller bar than the strip's band", 80, 0, 32, 80},
        {"the panel above went, the strip's band given up", 0, 0, 26, 0},
        {"the band of others unknown", 32, std::nullopt, std::nullopt, 32},
        {"a band further down than the work area tells", 0, 30, std::nullopt, 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripStatusBar::topEdge(c.workAreaTop, c.othersTop, c.ownTop), c.top) << c.name;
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
        EXPECT_DOUBLE_EQ(TrayIcon::fittingRatio(c.side, c.width, c.screen), c.ratio)
            << c.side << ' ' << c.width;
}

TEST(TrayFitting, AnImageDrawnForTheSlotIsCopiedPixelForPixel)
{
    QImage image(22, 19, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixelColor(0, 0, Qt::white);
    image.setPixelColor(21, 18, Qt::white);
    image.setDevicePixelRatio(22.0 / 26);
    const QImage square = TrayIcon::fittedSquare(image, 22, 1).toImage();
    ASSERT_EQ(square.size(), QSize(22, 22));
    // Centred vertically, whole pixels: (22 - 19) / 2 rounded down.
    EXPECT_EQ(square.pixelColor(0, 1), QColor(Qt::white));
    EXPECT_EQ(square.pixelColor(21, 19), QColor(Qt::white));
    EXPECT_EQ(qAlpha(square.pixel(1, 1)), 0);
}

// The ink of a tray icon in pieces: pixels at least a quarter opaque, joined where they share an
// edge (pixels that only touch at a corner are apart: a 16-pixel ring leaves no more room). The
// ring is the largest piece; what stands apart from it is its number and letter.
struct InkPiece {
    std::vector<QPoint> pixels;
    QRectF bounds;
};

std::vector<InkPiece> inkPieces(const QImage& icon)
{
    const QImage image = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    std::vector<char> seen(static_cast<size_t>(w * h), 0);
    const auto inked = [&](int x, int y) { return qAlpha(image.pixel(x, y)) >= 64; };
    std::vector<InkPiece> pieces;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[static_cast<size_t>(y0 * w + x0)] || !inked(x0, y0))
                continue;
            InkPiece piece;
            std::vector<QPoint> open {QPoint(x0, y0)};
            seen[static_cast<size_t>(y0 * w + x0)] = 1;
            while (!open.empty()) {
                const QPoint p = open.back();
                open.pop_back();
                piece.pixels.push_back(p);
                piece.bounds |= QRectF(p, QSizeF(1, 1));
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const int x = p.x() + step.x();
                    const int y = p.y() + step.y();
                    if (x < 0 || y < 0 || x >= w || y >= h || seen[static_cast<size_t>(y * w + x)]
                        || !inked(x, y))
                        continue;
                    seen[static_cast<size_t>(y * w + x)] = 1;
                    open.emplace_back(x, y);
                }
            }
            pieces.push_back(std::move(piece));
        }
    }
    std::sort(pieces.begin(), pieces.end(),
        [](const InkPiece& a, const InkPiece& b) { return a.pixels.size() > b.pixels.size(); });
    return pieces;
}

// The icon a tray host shows in a square slot of `side` pixels for an image drawn for that slot.
QImage trayIcon(const StatusItemImage& image, int side)
{
    return TrayIcon::fittedSquare(image.image, side, 1).toImage();
}

// A lone ring in a tray slot: the ring stands whole and centred in the square; its number and its
// letter keep clear of it, the number centred in the ring's hole, the letter in its open foot.
// Drawn full, so that the ring is one closed piece (open at the bottom where it has a letter).
TEST(TrayFitting, RingNumberAndLetterStayInsideTheRingAtEverySlot)
{
    FakeKeyValueStore store;
    AppSettings settings {store};
    MenuBarReadings readings;
    readings.cpu.totalUsage = 99;
    for (const int side : {16, 18, 20, 22, 24, 32, 64}) {
        SCOPED_TRACE(side);
        const qreal ratio = TrayIcon::fittingRatio(side, 26, 1);

        // Without the letter: where the ring is, and its hole.
        settings.setSingleIconBadgeMode(SingleIconBadgeMode::none);
        const QImage plain
            = trayIcon(StatusItemRenderer::renderSingleIcon(readings, settings, true, ratio), side);
        ASSERT_EQ(plain.size(), QSize(side, side));
        const std::vector<InkPiece> plainPieces = inkPieces(plain);
        ASSERT_GE(plainPieces.size(), 2U) << "the number runs into the ring";
        const QRectF ring = plainPieces.front().bounds;
        const QPointF centre = ring.center();
        EXPECT_NEAR(ring.width(), ring.height(), 1.0);
        EXPECT_NEAR(centre.x(), side / 2.0, 1.0);
        EXPECT_NEAR(centre.y(), side / 2.0, 1.0);
        qreal hole = side;
        for (const QPoint& p : plainPieces.front().pixels)
            hole = std::min(hole, QLineF(centre, QPointF(p) + QPointF(0.5, 0.5)).length());
        const auto insideHole = [&](const InkPiece& piece) {
            return std::all_of(piece.pixels.begin(), piece.pixels.end(),
                [&](QPoint p) { return QLineF(centre, QPointF(p) + QPointF(0.5, 0.5)).length() < hole; });
        };
        QRectF number;
        for (auto piece = plainPieces.begin() + 1; piece != plainPieces.end(); ++piece) {
            EXPECT_TRUE(insideHole(*piece)) << "number ink outside the ring's hole";
            number |= piece->bounds;
        }
        EXPECT_NEAR(number.center().x(), centre.x(), 1.0);
        EXPECT_NEAR(number.center().y(), centre.y(), 1.0);

        settings.setSingleIconBadgeMode(SingleIconBadgeMode::always);
        const QImage tagged
            = trayIcon(StatusItemRenderer::renderSingleIcon(readings, settings, true, ratio), side);
        if (side < 22) {
            // Below 22 pixels a letter cannot be read: it is left out, the ring fills the image's
            // height and its number fills the hole.
            EXPECT_EQ(tagged, plain) << "a letter in a slot too small to read it";
            EXPECT_GE(ring.height(), side * 0.8);
            // Digits of five pixels or more, across most of the hole.
            EXPECT_GE(number.height(), 5) << "the number does not fill the ring";
            EXPECT_GE(number.width(), 2 * hole * 0.65) << "the number does not fill the ring";
            continue;
        }
        // With the letter: the ring opens at its foot, where the letter stands, clear of it.
        const std::vector<InkPiece> taggedPieces = inkPieces(tagged);
        ASSERT_GE(taggedPieces.size(), 3U) << "the number or the letter runs into the ring";
        QRectF letter;
        QRectF taggedNumber;
        for (auto piece = taggedPieces.begin() + 1; piece != taggedPieces.end(); ++piece) {
            // The letter lies below the number, in the ring's lower half.
            if (piece->bounds.top() > centre.y() + hole / 3)
                letter |= piece->bounds;
            else {
                EXPECT_TRUE(insideHole(*piece)) << "number ink outside the ring's hole";
                taggedNumber |= piece->bounds;
            }
        }
        ASSERT_FALSE(letter.isEmpty()) << "no letter";
        EXPECT_NEAR(letter.center().x(), centre.x(), 1.0);
        // In the ring's foot: within its outline, and whole in the slot.
        EXPECT_LT(QLineF(centre, letter.center()).length(), ring.height() / 2)
            << "the letter is below the ring";
        EXPECT_TRUE(QRectF(0, 0, side, side).contains(letter)) << "the letter is cut off";
        EXPECT_GE(letter.top(), taggedNumber.bottom()) << "the letter overlaps the number";
        EXPECT_NEAR(taggedNumber.center().x(), centre.x(), 1.0);
    }
}

// The ring style of the per-module layout: its letter (below 22 pixels its number) centred inside
// the ring at every slot.
TEST(TrayFitting, ModuleRingLetterStaysInsideTheRingAtEverySlot)
{
    FakeKeyValueStore store;
    AppSettings settings {store};
    settings.setModularStyle(ModuleDisplayStyle::ring);
    MenuBarReadings readings;
    readings.cpu.totalUsage = 100;
    for (const int side : {16, 18, 20, 22, 24, 32, 64}) {
        SCOPED_TRACE(side);
        const StatusItemImage image = StatusItemRenderer::renderModule(
            MenuBarModuleKind::cpu, readings, settings, true, TrayIcon::fittingRatio(side, 26, 1));
        const std::vector<InkPiece> pieces = inkPieces(trayIcon(image, side));
        ASSERT_GE(pieces.size(), 2U) << "the letter runs into the ring";
        const QPointF centre = pieces.front().bounds.center();
        EXPECT_NEAR(centre.x(), side / 2.0, 1.0);
        EXPECT_NEAR(centre.y(), side / 2.0, 1.0);
        qreal hole = side;
        for (const QPoint& p : pieces.front().pixels)
            hole = std::min(hole, QLineF(centre, QPointF(p) + QPointF(0.5, 0.5)).length());
        QRectF letter;
        for (auto piece = pieces.begin() + 1; piece != pieces.end(); ++piece) {
            for (const QPoint& p : piece->pixels)
                EXPECT_LT(QLineF(centre, QPointF(p) + QPointF(0.5, 0.5)).length(), hole);
            letter |= piece->bounds;
        }
        EXPECT_NEAR(letter.center().x(), centre.x(), 1.0);
        EXPECT_NEAR(letter.center().y(), centre.y(), 1.0);
        // Below 22 pixels the letter cannot be read: the ring holds its number instead ("100",
        // and here "42"), filling the hole.
        if (side < 22) {
            EXPECT_GE(letter.width(), 2 * hole * 0.65) << "not the number";
            MenuBarReadings busy;
            busy.cpu.totalUsage = 42;
            const std::vector<InkPiece> twoDigits
                = inkPieces(trayIcon(StatusItemRenderer::renderModule(MenuBarModuleKind::cpu, busy, settings,
                                         true, TrayIcon::fittingRatio(side, 26, 1)),
                    side));
            ASSERT_GE(twoDigits.size(), 2U);
            QRectF number;
            for (auto piece = twoDigits.begin() + 1; piece != twoDigits.end(); ++piece)
                number |= piece->bounds;
            EXPECT_GE(number.height(), 5) << "the number does not fill the ring";
            EXPECT_GE(number.width(), 2 * hole * 0.65) << "the number does not fill the ring";
        }
    }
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
    EXPECT_EQ(TrayIcon::isDarkBehind(darkPanel, icon), std::optional<bool>(true));
    EXPECT_EQ(TrayIcon::isDarkBehind(lightPanel, icon), std::optional<bool>(false));
    // A mid-grey green panel reads light by luminance, a saturated blue one dark.
    EXPECT_EQ(TrayIcon::isDarkBehind(filled(QColor(40, 200, 40)), icon), std::optional<bool>(false));
    EXPECT_EQ(TrayIcon::isDarkBehind(filled(QColor(40, 40, 230)), icon), std::optional<bool>(true));
}

TEST(TrayPanel, NothingWhenThePanelCannotBeSeen)
{
    QImage covering(22, 22, QImage::Format_ARGB32_Premultiplied);
    covering.fill(Qt::white);
    EXPECT_EQ(TrayIcon::isDarkBehind(filled(Qt::black), covering), std::nullopt);
    EXPECT_EQ(TrayIcon::isDarkBehind(QImage(), covering), std::nullopt);
    QImage clear(10, 10, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    EXPECT_EQ(TrayIcon::isDarkBehind(filled(Qt::black), clear), std::nullopt);
}

} // namespace
