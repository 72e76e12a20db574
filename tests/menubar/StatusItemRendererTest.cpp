/*
 * Checks a menu bar renderer from its small decisions up to its finished images. Most tests walk a
 * table of cases through static functions that take plain values: first colours, then text
 * placement and geometry in points, then texts and module records. Later tests render whole images
 * from sample readings plus settings held in a fake store, and count or compare the pixels that
 * come back. Positions from the geometry functions are in points with y growing upwards, while
 * pixel checks use device pixels with y growing downwards, so 22 points become 44 rows at ratio 2.
 */
#include "menubar/StatusItemRenderer.h"

#include "menubar/SmallSlotRing.h"

#include "models/AppSettings.h"

#include "FakeKeyValueStore.h"

#include <QPainter>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

// GoogleTest finds PrintTo through the namespace of the argument's type, so this overload has to
// stay outside the anonymous namespace below. HexArgb includes the alpha, which makes two colours
// that differ only in opacity distinguishable in a failure message.
void PrintTo(const QColor& color, std::ostream* out)
{
    *out << color.name(QColor::HexArgb).toStdString();
}

// The quotes make padding visible: a failure on " 5%" would otherwise look the same as one on
// "5%".
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using R = StatusItemRenderer;
using Kind = MenuBarModuleKind;
using Sev = MetricSeverity;
using Strategy = MenuBarColorStrategy;
using Alignment = R::Alignment;

// NaN never compares equal, not even to itself, so the tables use it only as input and expect the
// replacement, such as "--" or a fraction of 0.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The ull suffix keeps the product in 64 bits. 16 * GiB is 17179869184, which does not fit in 32.
constexpr uint64_t GiB = 1024ull * 1024 * 1024;

// A busy but healthy machine with one fan, a GPU, a battery and traffic.
MenuBarReadings sampleReadings()
{
    // Severities are not set here and keep their defaults; a test that needs a warning sets it on
    // its own copy. Expected values further down are derived from these numbers, so changing one
    // means recomputing them: 37.4 becomes "37%", and 58.3 °C becomes "58°" or "137°" in
    // Fahrenheit.
    MenuBarReadings r;
    r.cpu.totalUsage = 37.4;
    r.memory.totalBytes = 16 * GiB;
    r.memory.usedBytes = 11 * GiB;
    r.thermal.primaryCelsius = 58.3;
    // The range 1200 to 5800 spans 4600, so 2450 RPM is (2450 - 1200) / 4600, about 0.27 of the
    // way. The maximum also serves as the scale of the fan's sparkline.
    r.thermal.fans = {FanReading {
        .id = 0, .name = QStringLiteral("Fan"), .currentRPM = 2450, .minRPM = 1200, .maxRPM = 5800}};
    r.gpu.deviceUtilization = 23;
    r.network.activeInterface = QStringLiteral("wlp2s0");
    r.network.downloadBytesPerSec = 1.5 * 1024 * 1024;
    r.network.uploadBytesPerSec = 42 * 1024;
    r.battery.isPresent = true;
    r.battery.chargePercent = 76;
    r.cpuHistory = {12, 18, 25, 40, 33, 28, 45, 60, 52, 37, 30, 41, 55, 48, 37};
    r.memoryHistory = std::vector<double>(15, 68.7);
    r.thermalHistory = {50, 52, 55, 57, 58};
    r.fanHistory = {2000, 2200, 2450};
    // Two samples are the fewest that give a line, since sparklinePoints returns nothing for a
    // single value.
    r.gpuHistory = {10, 23};
    return r;
}

std::vector<Kind> allCasesVector()
{
    // The settings setter is handed a vector, so the range that allCases returns is copied into
    // one.
    const auto all = allCases<Kind>();
    return {all.begin(), all.end()};
}

class RendererTest : public ::testing::Test {
protected:
    // Declared before settings because members are built in declaration order and destroyed in
    // reverse: the store has to exist when AppSettings is constructed from it. GoogleTest builds a
    // fresh fixture for each test, so a setting changed in one test does not reach the next.
    FakeKeyValueStore defaults;
    AppSettings settings {defaults};
};

// --- Colour decisions

TEST(StatusItemRendererColour, ColourDecisionByStrategy)
{
    struct Case {
        Strategy strategy;
        std::vector<Sev> grades;
        bool colour;
    };
    // Under alertTintOnly a single grade above normal is enough, wherever it stands: two normals
    // followed by a warning give colour, so the search may not stop at the first entry. An empty
    // list has nothing to alert about and stays plain, while colorfulAlways is in colour even with
    // no grades.
    const Case cases[] = {
        {Strategy::monochromeAlways, {Sev::critical}, false},
        {Strategy::colorfulAlways, {}, true},
        {Strategy::colorfulAlways, {Sev::normal}, true},
        {Strategy::alertTintOnly, {}, false},
        {Strategy::alertTintOnly, {Sev::normal, Sev::normal, Sev::normal, Sev::normal}, false},
        {Strategy::alertTintOnly, {Sev::normal, Sev::normal, Sev::warning}, true},
        {Strategy::alertTintOnly, {Sev::critical}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::needsColorRendering(c.grades, c.strategy), c.colour) << static_cast<int>(c.strategy);
}

// Battery and GPU are graded here from their own readings, whereas the fan takes the severity
// stored in the readings and the network stays normal whatever the others report.
TEST(StatusItemRendererColour, SingleIconGradesOfGpuAndBattery)
{
    struct Case {
        const char* name;
        std::function<void(MenuBarReadings&)> set;
        Kind kind;
        Sev grade;
    };
    // Returns a setter that runs later, inside the loop. It captures by value because the three
    // parameters are gone by the time it is called.
    const auto battery = [](bool present, bool plugged, double charge) {
        return [=](MenuBarReadings& r) {
            r.battery.isPresent = present;
            r.battery.isPluggedIn = plugged;
            r.battery.chargePercent = charge;
        };
    };
    const auto gpu
        = [](std::optional<double> u) { return [=](MenuBarReadings& r) { r.gpu.deviceUtilization = u; }; };
    // The unplugged battery is critical below 10, a warning from 10 to just under 20, and normal
    // from 20. The raw charge is compared, not the rounded one: 9.99 would display as 10 but is
    // critical. Being plugged in cancels the grade even at 3 percent. The GPU warns from 85 and
    // goes no higher, even at 100. NaN fails the comparisons and must end up normal rather than
    // raise an alarm.
    const Case cases[] = {
        {"unplugged 9.99", battery(true, false, 9.99), Kind::battery, Sev::critical},
        {"unplugged 10", battery(true, false, 10), Kind::battery, Sev::warning},
        {"unplugged 19.9", battery(true, false, 19.9), Kind::battery, Sev::warning},
        {"unplugged 20", battery(true, false, 20), Kind::battery, Sev::normal},
        {"plugged 3", battery(true, true, 3), Kind::battery, Sev::normal},
        {"no battery", battery(false, false, 0), Kind::battery, Sev::normal},
        {"unplugged NaN", battery(true, false, nan), Kind::battery, Sev::normal},
        {"gpu absent", gpu(std::nullopt), Kind::gpu, Sev::normal},
        {"gpu 84.9", gpu(84.9), Kind::gpu, Sev::normal},
        {"gpu 85", gpu(85), Kind::gpu, Sev::warning},
        {"gpu 100", gpu(100), Kind::gpu, Sev::warning},
        {"gpu NaN", gpu(nan), Kind::gpu, Sev::normal},
        {"network", [](MenuBarReadings& r) { r.cpuSeverity = Sev::critical; }, Kind::network, Sev::normal},
        {"fan from store", [](MenuBarReadings& r) { r.fanSeverity = Sev::warning; }, Kind::fan, Sev::warning},
    };
    for (const Case& c : cases) {
        // Default readings, not the sample machine, so that nothing but the case's own setter can
        // influence the grade.
        MenuBarReadings r;
        c.set(r);
        EXPECT_EQ(R::severityForMinimalItem(c.kind, r), c.grade) << c.name;
    }
}

TEST(StatusItemRendererColour, GradedColourByStrategyAndGrade)
{
    const MenuBarPalette p = R::palette(true);
    struct Case {
        Strategy strategy;
        Sev grade;
        QColor expected;
    };
    // The third argument of gradedColor is the resting colour and the fourth the accent.
    // Monochrome ignores even a critical grade, alertTintOnly leaves the resting colour only for a
    // warning or worse, and colorfulAlways shows the accent until a grade replaces it.
    const Case cases[] = {
        {Strategy::monochromeAlways, Sev::critical, p.subtle},
        {Strategy::alertTintOnly, Sev::normal, p.subtle},
        {Strategy::alertTintOnly, Sev::warning, p.warning},
        {Strategy::alertTintOnly, Sev::critical, p.critical},
        {Strategy::colorfulAlways, Sev::normal, p.cyan},
        {Strategy::colorfulAlways, Sev::warning, p.warning},
        {Strategy::colorfulAlways, Sev::critical, p.critical},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::gradedColor(c.strategy, c.grade, p.subtle, p.cyan, p), c.expected);
}

TEST(StatusItemRendererColour, CompactColoursFollowTheirOwnGrades)
{
    const MenuBarPalette p = R::palette(false);
    MenuBarReadings r;
    // Only the fan is graded, so a warning that leaked into the processor, memory or temperature
    // colour would show up in the checks below.
    r.fanSeverity = Sev::warning;

    // The third argument tells whether the temperature is shown too. Here it is not, so the fan is
    // the main value of its band.
    const R::CompactColors colourful = R::compactColors(Strategy::colorfulAlways, r, false, p);
    EXPECT_EQ(colourful.cpu, p.blue);
    EXPECT_EQ(colourful.memory, p.purple);
    EXPECT_EQ(colourful.temperature, p.green);
    EXPECT_EQ(colourful.fan, p.warning);
    // The RPM text takes the fan's colour at 82 percent opacity. The tolerance leaves room for
    // rounding to an 8-bit alpha, where one step is about 0.004.
    EXPECT_NEAR(colourful.rpm.alphaF(), 0.82, 0.005);
    // rgb() reports the colour as opaque, so the hue can be compared apart from the alpha checked
    // above.
    EXPECT_EQ(colourful.rpm.rgb(), p.warning.rgb());

    // Beside the temperature the fan is secondary text, tinted only by its grade.
    const R::CompactColors plain = R::compactColors(Strategy::monochromeAlways, r, true, p);
    // The fan's warning is still set at this point; monochromeAlways suppresses it.
    EXPECT_EQ(plain.fan, p.subtle);
    EXPECT_EQ(plain.rpm, p.subtle);
    EXPECT_EQ(plain.cpu, p.base);
    // Back to normal, so that alertTintOnly has no reason left to tint the fan, and colorfulAlways
    // falls back from the warning colour to the fan's own cyan.
    r.fanSeverity = Sev::normal;
    const R::CompactColors tint = R::compactColors(Strategy::alertTintOnly, r, true, p);
    EXPECT_EQ(tint.fan, p.subtle);
    EXPECT_EQ(R::compactColors(Strategy::colorfulAlways, r, true, p).fan, p.cyan);
}

TEST(StatusItemRendererColour, SingleIconColoursByStrategy)
{
    for (const bool dark : {true, false}) {
        const MenuBarPalette p = R::palette(dark);
        const R::SingleIconColors colourful
            = R::singleIconColors(Kind::cpu, Sev::normal, Strategy::colorfulAlways, dark);
        // In the colourful strategy the accent goes to the shape and its tag, while the number
        // keeps the base colour until a grade tints it.
        EXPECT_EQ(colourful.item, p.blue);
        EXPECT_EQ(colourful.value, p.base);
        EXPECT_EQ(colourful.tag, p.blue);
        EXPECT_EQ(colourful.downloadArrow, p.green);

        const R::SingleIconColors plain
            = R::singleIconColors(Kind::battery, Sev::normal, Strategy::alertTintOnly, dark);
        EXPECT_EQ(plain.item, p.base);
        EXPECT_EQ(plain.tag, p.subtle);
        EXPECT_EQ(plain.downloadArrow, p.base);
        // Without an alert the outline and the level differ by opacity, and both are stronger in
        // the dark appearance than in the light one.
        EXPECT_NEAR(plain.batteryOutline.alphaF(), dark ? 0.84 : 0.74, 0.005);
        EXPECT_NEAR(plain.batteryLevel.alphaF(), dark ? 0.28 : 0.18, 0.005);

        const R::SingleIconColors low
            = R::singleIconColors(Kind::battery, Sev::critical, Strategy::alertTintOnly, dark);
        // A critical grade takes over shape, number and outline alike. The level fill keeps the
        // same hue at 0.3 in both appearances, instead of the 0.28 and 0.18 used at rest.
        EXPECT_EQ(low.item, p.critical);
        EXPECT_EQ(low.value, p.critical);
        EXPECT_EQ(low.batteryOutline, p.critical);
        EXPECT_NEAR(low.batteryLevel.alphaF(), 0.3, 0.005);
        EXPECT_EQ(low.batteryLevel.rgb(), p.critical.rgb());
    }
}

// --- Text placement with fixed text metrics

TEST(StatusItemRendererText, BandOriginWithFixedMetrics)
{
    // Glyph bounds are y-up from the baseline origin: y() is the ink's lowest point.
    struct Case {
        const char* name;
        QString text;
        R::TextExtents extents;
        Alignment alignment;
        QPointF origin;
    };
    // Ink from 1 to 8 across and from 3 to 4 above the baseline, inside an advance of 10. Ink and
    // advance differ on purpose, so that a mix-up of the two shifts the result by a visible
    // amount.
    const R::TextExtents dashes {.width = 10, .glyphBounds = QRectF(1, 3, 7, 1), .capHeight = 6};
    const R::TextExtents digits {.width = 20, .glyphBounds = QRectF(0.5, -0.2, 18, 6.4), .capHeight = 6};
    // A null rectangle stands for a text without ink. There is no ink middle to centre on, so the
    // placement has to fall back to the metrics.
    const R::TextExtents spaces {.width = 8, .glyphBounds = QRectF(), .capHeight = 6};
    const R::TextExtents chinese {.width = 18, .glyphBounds = QRectF(0.4, -1, 17, 8), .capHeight = 6};
    // The band starts at x 10, is 20 wide and is centred at y 11. For the centred dashes x is 10 +
    // 6.5 - 1 = 15.5, which puts the ink at 16.5 to 23.5, an equal 6.5 from both edges. The
    // baseline is at 11 - 3.5 = 7.5, so the ink's middle, 3.5 above it, lands on 11. Left and
    // right alignment use the advance instead of the ink, so a right-aligned text of width 10
    // starts at 20.
    const Case cases[] = {
        // "--" sits on its ink both ways: ink middle 3.5, ink left 1, ink width 7.
        {"dashes centred", QStringLiteral("--"), dashes, Alignment::center,
            {10 + (20 - 7) / 2.0 - 1, 11 - 3.5}},
        {"dashes degree", QStringLiteral("--°"), dashes, Alignment::center,
            {10 + (20 - 7) / 2.0 - 1, 11 - 3.5}},
        {"dashes percent right", QStringLiteral("--%"), dashes, Alignment::right, {10 + 20 - 10, 11 - 3.5}},
        // Digits: horizontally on the ink, vertically on half the cap height.
        {"digits centred", QStringLiteral("58°"), digits, Alignment::center,
            {10 + (20 - 18) / 2.0 - 0.5, 11 - 3}},
        {"digits left", QStringLiteral("58°"), digits, Alignment::left, {10, 11 - 3}},
        {"digits right", QStringLiteral("58°"), digits, Alignment::right, {10 + 20 - 20, 11 - 3}},
        // No ink: half the cap height and the typographic width.
        {"spaces", QStringLiteral("  "), spaces, Alignment::center, {10 + (20 - 8) / 2.0, 11 - 3}},
        {"empty dashes", QStringLiteral("--"), spaces, Alignment::center, {10 + (20 - 8) / 2.0, 11 - 3}},
        // Chinese: ink middle 3.
        {"chinese", QStringLiteral("正常"), chinese, Alignment::center, {10 + (20 - 17) / 2.0 - 0.4, 11 - 3}},
        {"chinese right", QStringLiteral("偏热"), chinese, Alignment::right, {10 + 20 - 18, 11 - 3}},
    };
    for (const Case& c : cases) {
        const QPointF origin = R::bandOrigin(c.text, c.extents, 10, 20, 11, c.alignment);
        EXPECT_NEAR(origin.x(), c.origin.x(), 1e-9) << c.name;
        EXPECT_NEAR(origin.y(), c.origin.y(), 1e-9) << c.name;
    }
}

// --- Geometry with fixed sample widths

TEST(StatusItemRendererGeometry, CompactBandsAndWidth)
{
    // None of the samples is a whole number, which makes it show whether each one is rounded up
    // before it is added: the value band becomes 19 and the rate band 22.
    const R::CompactSamples s {.value = 18.2,
        .fanWithTemp = 20.3,
        .unitWithFan = 8.1,
        .rpmWithTemp = 11.6,
        .tempAlone = 23.5,
        .fanAlone = 22.4,
        .rpmAlone = 12.2,
        .rate = 21.1};
    struct Case {
        bool temp, fan, network;
        double middle, width;
    };
    // Value column and the next 22 points are always there, making 41. Each optional part then
    // brings its own width plus 11.75, and the network part another 7. With everything shown, 41 +
    // 34.4 + 11.75 + 22 + 7 + 11.75 = 127.9, rounded up to 128. The middle itself depends on what
    // shares it: 21 + 1.4 + 12 with temperature and fan, a plain 24 for temperature alone, 23 +
    // 1.6 + 13 for the fan alone.
    const Case cases[] = {
        {true, true, true, 21 + 1.4 + 12, std::ceil(19 + 22 + 34.4 + 11.75 + 22 + 7 + 11.75)},
        {true, false, false, 24, std::ceil(19 + 22 + 24 + 11.75)},
        {false, true, false, 23 + 1.6 + 13, std::ceil(19 + 22 + 37.6 + 11.75)},
        {false, false, false, 0, 41},
        {false, false, true, 0, std::ceil(19 + 22 + 22 + 7 + 11.75)},
    };
    for (const Case& c : cases) {
        const R::CompactBands b = R::compactBands(c.temp, c.fan, c.network, s);
        EXPECT_EQ(b.value, 19);
        EXPECT_EQ(b.rate, 22);
        EXPECT_NEAR(b.middle, c.middle, 1e-9) << c.temp << c.fan << c.network;
        // The width can be compared exactly because it has been rounded up to a whole point,
        // whereas the middle is a sum of fractions.
        EXPECT_EQ(b.width, c.width) << c.temp << c.fan << c.network;
    }
}

TEST(StatusItemRendererGeometry, SingleIconLayoutTable)
{
    const R::SingleIconSamples s {.temperature = 24.3, .fan = 25.6, .rate = 21.2};
    // The text is rounded up first and the whole item again after its fixed part is added: thermal
    // 35, fan 26 + 14.7 = 40.7 to 41, network 22 + 8.2 = 30.2 to 31.
    const qreal thermal = std::ceil(25 + 10.0);
    const qreal fan = std::ceil(26 + 14.7);
    const qreal network = std::ceil(22 + 8.2);
    struct Case {
        const char* name;
        std::vector<Kind> items;
        SingleIconBadgeMode badges;
        bool loneRing, tags;
        qreal width;
        std::vector<qreal> x;
    };
    // A ring is 21 wide, the battery 29, the gap 7 and the margin 4.5 on each side. A lone ring
    // has margins of 2.5 (2.5 + 21 + 2.5 = 26), a lone item of another kind margins of 3.
    // Automatic tags appear once there are two rings to tell apart. For the full list the width is
    // 9 + 63 + 35 + 41 + 31 + 29 + 42 = 250; the battery starts at 216.5 and ends at 245.5,
    // leaving the 4.5 margin.
    const Case cases[] = {
        {"empty list is a lone processor ring", {}, SingleIconBadgeMode::automatic, true, false, 26, {2.5}},
        {"lone memory ring", {Kind::memory}, SingleIconBadgeMode::automatic, true, false, 26, {2.5}},
        {"always tags even a lone ring", {Kind::gpu}, SingleIconBadgeMode::always, true, true, 26, {2.5}},
        {"single thermal item", {Kind::thermal}, SingleIconBadgeMode::automatic, false, false,
            std::ceil(6 + thermal), {3}},
        {"one ring, no tag", {Kind::cpu, Kind::thermal}, SingleIconBadgeMode::automatic, false, false,
            std::ceil(9 + 21 + thermal + 7), {4.5, 4.5 + 21 + 7}},
        {"two rings tagged", {Kind::cpu, Kind::gpu}, SingleIconBadgeMode::automatic, false, true,
            std::ceil(9 + 42 + 7), {4.5, 32.5}},
        {"never tagged", {Kind::cpu, Kind::gpu}, SingleIconBadgeMode::none, false, false, 58, {4.5, 32.5}},
        {"everything",
            {Kind::cpu, Kind::memory, Kind::thermal, Kind::fan, Kind::network, Kind::gpu, Kind::battery},
            SingleIconBadgeMode::automatic, false, true,
            std::ceil(9 + 21 * 3 + thermal + fan + network + 29 + 7 * 6),
            {4.5, 32.5, 60.5, 60.5 + thermal + 7, 67.5 + thermal + fan + 7,
                74.5 + thermal + fan + network + 7, 102.5 + thermal + fan + network + 7}},
    };
    for (const Case& c : cases) {
        const R::SingleIconLayout l = R::singleIconLayout(c.items, c.badges, s);
        EXPECT_EQ(l.loneRing, c.loneRing) << c.name;
        EXPECT_EQ(l.showTags, c.tags) << c.name;
        EXPECT_EQ(l.width, c.width) << c.name;
        // ASSERT rather than EXPECT, because the loop below indexes itemX by the expected count
        // and would read past its end if the layout returned fewer items.
        ASSERT_EQ(l.itemX.size(), c.x.size()) << c.name;
        for (size_t i = 0; i < c.x.size(); ++i)
            EXPECT_NEAR(l.itemX[i], c.x[i], 1e-9) << c.name << " item " << i;
    }
}

TEST(StatusItemRendererGeometry, DialRingFill)
{
    struct Case {
        double fraction;
        bool tagged;
        R::Arc arc;
    };
    // Angles start at the top (90) and negative sweeps run clockwise. A plain ring shows at least
    // 0.06 of a turn, 21.6 degrees, so an idle dial is still visible, and stops at 359.2 rather
    // than closing. A tagged ring starts at 236 and has 292 degrees to fill, which leaves a gap of
    // 68 centred on the bottom; its minimum is 18. NaN counts as empty, but infinity as full.
    const Case cases[] = {
        {0, false, {90, -0.06 * 360}},
        {-3, false, {90, -0.06 * 360}},
        {nan, false, {90, -0.06 * 360}},
        {0.5, false, {90, -180}},
        {1, false, {90, -359.2}},
        {7, false, {90, -359.2}},
        {inf, false, {90, -359.2}},
        {0, true, {236, -18}},
        {0.5, true, {236, -146}},
        {1, true, {236, -292}},
    };
    for (const Case& c : cases) {
        const R::Arc arc = R::dialRingFill(c.fraction, c.tagged);
        EXPECT_EQ(arc.startDegrees, c.arc.startDegrees) << c.fraction << c.tagged;
        EXPECT_NEAR(arc.sweepDegrees, c.arc.sweepDegrees, 1e-9) << c.fraction << c.tagged;
    }
}

TEST(StatusItemRendererGeometry, ModuleRingBarAndLevels)
{
    // Unlike the dial, the module ring closes at a full 360, and its minimum is 18 degrees, a
    // twentieth of a turn. Fractions outside 0 to 1 are held to the ends.
    const std::pair<double, double> ring[]
        = {{1, -360}, {2.5, -360}, {0.5, -180}, {0, -18}, {-1, -18}, {nan, -18}};
    for (const auto& [fraction, sweep] : ring) {
        EXPECT_EQ(R::moduleRingLevel(fraction).startDegrees, 90);
        EXPECT_NEAR(R::moduleRingLevel(fraction).sweepDegrees, sweep, 1e-9) << fraction;
    }
    // A full bar is 14 high and none is lower than 2: 0.1 would give 1.4 and is raised to 2, while
    // 0.5 gives 7.
    const std::pair<double, double> bar[] = {{0, 2}, {0.1, 2}, {0.5, 7}, {1, 14}, {3, 14}, {-1, 2}, {nan, 2}};
    for (const auto& [fraction, height] : bar)
        EXPECT_NEAR(R::moduleBarHeight(fraction), height, 1e-9) << fraction;
    // The full level is 21.4 wide and the minimum is 8 percent of that, about 1.71, so a charge of
    // 1 percent still leaves a sliver.
    const std::pair<double, double> battery[]
        = {{1, 21.4}, {1.5, 21.4}, {0.5, 10.7}, {0.01, 0.08 * 21.4}, {nan, 0.08 * 21.4}};
    for (const auto& [level, width] : battery)
        EXPECT_NEAR(R::batteryLevelWidth(level), width, 1e-9) << level;
    // The column is the level times 9.4 on top of a constant 2.4. Level 0.5 gives 7.1; level 0 is
    // raised to 0.14 and gives 3.716.
    const std::pair<double, double> mercury[] = {{1, 11.8}, {0.5, 0.5 * 9.4 + 2.4}, {0, 0.14 * 9.4 + 2.4}};
    for (const auto& [level, height] : mercury)
        EXPECT_NEAR(R::mercuryHeight(level), height, 1e-9) << level;
}

TEST(StatusItemRendererGeometry, ThermometerLevel)
{
    struct Case {
        std::optional<double> celsius;
        ThermalHealthState state;
        double level;
    };
    // A usable temperature outranks the state: 20 °C stays at the lowest level, 0.14, although the
    // state is critical, and 120 °C is full although it is nominal. Only without a reading does
    // the state choose one of four fixed levels. A finite but absurd 1e300 is rejected just as NaN
    // is, instead of being held to full.
    const Case cases[] = {
        {65, ThermalHealthState::nominal, 0.5},
        {20, ThermalHealthState::critical, 0.14},
        {120, ThermalHealthState::nominal, 1},
        {std::nullopt, ThermalHealthState::nominal, 0.25},
        {std::nullopt, ThermalHealthState::fair, 0.55},
        {std::nullopt, ThermalHealthState::serious, 0.8},
        {std::nullopt, ThermalHealthState::critical, 1},
        // Not a temperature reading at all: the state decides.
        {nan, ThermalHealthState::fair, 0.55},
        {1e300, ThermalHealthState::serious, 0.8},
    };
    for (const Case& c : cases) {
        ThermalMetrics t;
        // The optional keeps its NaN here, so has_value() alone would not detect the broken
        // reading.
        t.primaryCelsius = c.celsius;
        t.thermalState = c.state;
        EXPECT_NEAR(R::thermometerLevel(t), c.level, 1e-9);
    }
}

TEST(StatusItemRendererGeometry, ModuleWidths)
{
    struct Case {
        ModuleDisplayStyle style;
        qreal other, fan;
    };
    // The fan gets extra room in the styles that print its number, 4 points or 6 beside a
    // sparkline, since a speed has four digits. Bar and ring are the same size for both.
    const Case cases[] = {
        {ModuleDisplayStyle::valueOnly, 38, 42},
        {ModuleDisplayStyle::iconAndValue, 54, 58},
        {ModuleDisplayStyle::sparkline, 48, 54},
        {ModuleDisplayStyle::bar, 34, 34},
        {ModuleDisplayStyle::ring, 26, 26},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(R::moduleWidth(Kind::cpu, c.style, 21.3), c.other);
        EXPECT_EQ(R::moduleWidth(Kind::battery, c.style, 21.3), c.other);
        EXPECT_EQ(R::moduleWidth(Kind::fan, c.style, 21.3), c.fan);
        // The network module ignores the style, and it is the one kind here whose width follows
        // the sample: 21.3 rounds up to 22, and 22 + 13.2 + 5 = 40.2 rounds up to 41.
        EXPECT_EQ(R::moduleWidth(Kind::network, c.style, 21.3), std::ceil(22 + 13.2 + 5));
    }
}

TEST(StatusItemRendererGeometry, SparklinePoints)
{
    // The one-point inset leaves x 3 to 25 and y 4.5 to 17.5, a drawing height of 13. Since y
    // grows upwards, 4.5 is the floor and 17.5 the top.
    const QRectF rect(2, 3.5, 24, 15);
    EXPECT_TRUE(R::sparklinePoints({}, 100, rect).empty());
    EXPECT_TRUE(R::sparklinePoints({50}, 100, rect).empty());

    // 25 values: the last 20, edge to edge inside the one-point inset.
    std::vector<double> values(25);
    // The values run from 0 to 120 in steps of 5. Dropping the oldest five makes 25 the first one
    // drawn, at 4.5 + 0.25 * 13 = 7.75.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<double>(i) * 5;
    const std::vector<QPointF> points = R::sparklinePoints(values, 100, rect);
    // ASSERT, because front() and back() on an empty vector would be undefined behaviour.
    ASSERT_EQ(points.size(), 20u);
    EXPECT_NEAR(points.front().x(), 3, 1e-9);
    EXPECT_NEAR(points.back().x(), 25, 1e-9);
    EXPECT_NEAR(points.front().y(), 4.5 + 0.25 * 13, 1e-9);
    EXPECT_NEAR(points.back().y(), 4.5 + 13, 1e-9); // 120 is held to the top

    // A scale below 1 (a fan without a maximum) scales by 1: any running speed is at the top.
    const std::vector<QPointF> fan = R::sparklinePoints({0, 2400}, 0, rect);
    // 0 / 1 is the floor, and 2400 / 1 is held to 1. Dividing by the given scale of 0 would yield
    // NaN for the first sample.
    EXPECT_NEAR(fan[0].y(), 4.5, 1e-9);
    EXPECT_NEAR(fan[1].y(), 17.5, 1e-9);
    // Broken samples sit on the floor.
    for (const QPointF& p : R::sparklinePoints({nan, -inf, inf, -5}, 100, rect))
        EXPECT_NEAR(p.y(), 4.5, 1e-9);
}

// --- Texts and records

TEST(StatusItemRendererTexts, CompactPercent)
{
    // The result keeps three characters: one digit is padded with a space, and 99 is the ceiling
    // because 100 would need a fourth. Halves round up, 37.5 to 38. Negative values and huge
    // finite ones are held to 0 and 99, but NaN and infinity are not numbers worth holding and
    // become dashes.
    const std::pair<double, const char*> cases[] = {{100, "99%"}, {99.4, "99%"}, {5, " 5%"}, {0, " 0%"},
        {37.5, "38%"}, {-3, " 0%"}, {1e300, "99%"}, {nan, "--%"}, {inf, "--%"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(R::compactPercentText(value), QString::fromUtf8(text)) << value;
}

// What a module's ring holds in a tray slot too small for a letter beside a number: the number
// without its unit, or, where there is no short number, the label's letter alone.
TEST(StatusItemRendererTexts, SmallSlotModuleRingText)
{
    // Three digits still count as short, as in 100 and 136, but the four of 2450 do not, so the
    // fan falls back to F. Dashes are kept even for the fan, since they say that there is no
    // reading. A word such as the Chinese state, or an empty value, also gives way to the letter.
    const struct {
        const char* value;
        const char* label;
        const char* shown;
    } cases[] = {
        {"37%", "CPU", "37"},
        {"100%", "MEM", "100"},
        {"--%", "GPU", "--"},
        {"58°", "TMP", "58"},
        {"136°", "TMP", "136"},
        {"AC", "BAT", "AC"},
        {"2450", "FAN", "F"},
        {"--", "FAN", "--"},
        {"正常", "THM", "T"},
        {"", "CPU", "C"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmallSlotRing::moduleNumber(QString::fromUtf8(c.value), QString::fromUtf8(c.label)),
            QString::fromUtf8(c.shown))
            << c.value;
}

TEST(StatusItemRendererTexts, DialAndBatteryDisplays)
{
    struct Case {
        const char* name;
        std::function<void(MenuBarReadings&)> set;
        Kind kind;
        const char* text;
        double fraction;
    };
    // The text is held to 0 to 99, but the fraction is passed on as it comes, -0.04 or 1e298, and
    // dialRingFill is where it gets limited. Only NaN and a missing reading are turned into 0 at
    // this stage. The text of 2.5 is "3", where printf-style rounding to even would give "2". A
    // memory total of 0 must not be divided by.
    const Case cases[] = {
        {"99.5 rounds to 100 and shows 99", [](MenuBarReadings& r) { r.cpu.totalUsage = 99.5; }, Kind::cpu,
            "99", 0.995},
        {"halves round away from zero", [](MenuBarReadings& r) { r.cpu.totalUsage = 2.5; }, Kind::cpu, "3",
            0.025},
        {"negative", [](MenuBarReadings& r) { r.cpu.totalUsage = -4; }, Kind::cpu, "0", -0.04},
        {"not a number", [](MenuBarReadings& r) { r.cpu.totalUsage = nan; }, Kind::cpu, "--", 0},
        {"memory of no total", [](MenuBarReadings& r) { r.memory.usedBytes = 5; }, Kind::memory, "0", 0},
        {"gpu absent", [](MenuBarReadings&) {}, Kind::gpu, "--", 0},
        {"gpu huge", [](MenuBarReadings& r) { r.gpu.deviceUtilization = 1e300; }, Kind::gpu, "99", 1e298},
    };
    for (const Case& c : cases) {
        MenuBarReadings r;
        c.set(r);
        const R::DialDisplay d = R::dialDisplay(c.kind, r);
        EXPECT_EQ(d.text, QString::fromUtf8(c.text)) << c.name;
        // Compares relative to the size of the number, which an absolute tolerance could not do
        // sensibly for both 0.025 and 1e298.
        EXPECT_DOUBLE_EQ(d.fraction, c.fraction) << c.name;
    }

    struct BatteryCase {
        BatteryMetrics battery;
        const char* text;
        bool charging;
        double level;
    };
    // The battery text may reach 100, unlike the dial's, which ends at 99. A machine without a
    // battery is shown as full and charging with the text "AC". As with the dial, the level is not
    // limited here: 250 percent gives 2.5, and batteryLevelWidth holds it to the full width.
    const BatteryCase batteries[] = {
        {{.isPresent = false}, "AC", true, 1},
        {{.isPresent = true, .chargePercent = 99.5}, "100", false, 0.995},
        {{.isPresent = true, .chargePercent = 42, .isCharging = true}, "42", true, 0.42},
        {{.isPresent = true, .chargePercent = 250}, "100", false, 2.5},
        {{.isPresent = true, .chargePercent = nan}, "--", false, 0},
    };
    for (const BatteryCase& c : batteries) {
        const R::BatteryDisplay d = R::batteryDisplay(c.battery);
        EXPECT_EQ(d.text, QString::fromUtf8(c.text));
        EXPECT_EQ(d.charging, c.charging);
        EXPECT_DOUBLE_EQ(d.level, c.level);
    }
}

TEST_F(RendererTest, ModuleRecords)
{
    const MenuBarPalette p = R::palette(true);
    struct Case {
        const char* name;
        std::function<void(MenuBarReadings&)> set;
        Kind kind;
        const char* label;
        const char* value;
        double fraction;
        Sev severity;
        QColor accent;
    };
    const auto battery = [](bool present, bool plugged, double charge) {
        return [=](MenuBarReadings& r) {
            r.battery.isPresent = present;
            r.battery.isPluggedIn = plugged;
            r.battery.chargePercent = charge;
        };
    };
    // The sample's 58.3 °C has to be removed first, because a reading outranks the state and would
    // hide it. Without it the label changes from TMP to THM and the value becomes a word.
    const auto state = [](ThermalHealthState s) {
        return [=](MenuBarReadings& r) {
            r.thermal.primaryCelsius.reset();
            r.thermal.thermalState = s;
        };
    };
    // The module records have grading limits of their own. An unplugged battery warns below 15,
    // compared before rounding, so 14.9 and 15 both read "15%" but only the first is a warning;
    // the GPU is never graded, even at 97. The temperature's fraction is taken of 105, so 58.3
    // gives about 0.555. A missing fan drops the stored severity, and a missing battery has
    // fraction 0 here although batteryDisplay reports a full level.
    const Case cases[] = {
        {"cpu", [](MenuBarReadings& r) { r.cpuSeverity = Sev::warning; }, Kind::cpu, "CPU", "37%", 0.374,
            Sev::warning, p.blue},
        {"memory of no total", [](MenuBarReadings& r) { r.memory.totalBytes = 0; }, Kind::memory, "MEM", "0%",
            0, Sev::normal, p.purple},
        {"thermal reading", [](MenuBarReadings&) {}, Kind::thermal, "TMP", "58°", 58.3 / 105, Sev::normal,
            p.warning},
        {"nominal", state(ThermalHealthState::nominal), Kind::thermal, "THM", "正常", 0.25, Sev::normal,
            p.warning},
        {"fair", state(ThermalHealthState::fair), Kind::thermal, "THM", "偏热", 0.55, Sev::normal, p.warning},
        {"serious", state(ThermalHealthState::serious), Kind::thermal, "THM", "高温降频风险", 0.8,
            Sev::normal, p.warning},
        {"critical", state(ThermalHealthState::critical), Kind::thermal, "THM", "严重过热", 1, Sev::normal,
            p.warning},
        {"fan", [](MenuBarReadings& r) { r.fanSeverity = Sev::critical; }, Kind::fan, "FAN", "2450",
            (2450.0 - 1200) / 4600, Sev::critical, p.cyan},
        {"no fan",
            [](MenuBarReadings& r) {
                // Removing the fan while its stored severity is critical shows that the grade is
                // ignored once there is nothing to grade.
                r.thermal.fans.clear();
                r.fanSeverity = Sev::critical;
            },
            Kind::fan, "FAN", "--", 0, Sev::normal, p.cyan},
        {"fan without range", [](MenuBarReadings& r) { r.thermal.fans[0].minRPM = 6000; }, Kind::fan, "FAN",
            "2450", 1, Sev::normal, p.cyan},
        {"fan standing, negative", [](MenuBarReadings& r) { r.thermal.fans[0] = {.currentRPM = -20}; },
            Kind::fan, "FAN", "0", 0, Sev::normal, p.cyan},
        {"gpu never graded", [](MenuBarReadings& r) { r.gpu.deviceUtilization = 97; }, Kind::gpu, "GPU",
            "97%", 0.97, Sev::normal, p.purple},
        {"gpu absent", [](MenuBarReadings& r) { r.gpu.deviceUtilization.reset(); }, Kind::gpu, "GPU", "--%",
            0, Sev::normal, p.purple},
        {"battery 14.9 unplugged", battery(true, false, 14.9), Kind::battery, "BAT", "15%", 0.149,
            Sev::warning, p.green},
        {"battery 15 unplugged", battery(true, false, 15), Kind::battery, "BAT", "15%", 0.15, Sev::normal,
            p.green},
        {"battery 5 plugged", battery(true, true, 5), Kind::battery, "BAT", "5%", 0.05, Sev::normal, p.green},
        {"no battery", battery(false, false, 0), Kind::battery, "BAT", "AC", 0, Sev::normal, p.green},
    };
    for (const Case& c : cases) {
        // A new sample for each case, since the setters clear fans and optional readings that the
        // next case needs.
        MenuBarReadings r = sampleReadings();
        c.set(r);
        const R::ModuleData d = R::extractModuleData(c.kind, r, settings, true);
        EXPECT_EQ(d.label, QString::fromUtf8(c.label)) << c.name;
        EXPECT_EQ(d.value, QString::fromUtf8(c.value)) << c.name;
        EXPECT_NEAR(d.fraction, c.fraction, 1e-9) << c.name;
        EXPECT_EQ(d.severity, c.severity) << c.name;
        EXPECT_EQ(d.accent, c.accent) << c.name;
    }
    // Changed only after the loop, whose expected texts are in Celsius. 58.3 * 1.8 + 32 is 136.94,
    // which rounds to 137.
    settings.setTemperatureUnit(TemperatureUnit::fahrenheit);
    EXPECT_EQ(
        R::extractModuleData(Kind::thermal, sampleReadings(), settings, true).value, QStringLiteral("137°"));
    EXPECT_EQ(
        R::extractModuleData(Kind::battery, sampleReadings(), settings, true).history, std::vector<double>());
    // The fan is scaled by its own maximum and the temperature by a constant 110, which is not the
    // 105 used for its fraction. Without a fan the scale is 6000.
    EXPECT_EQ(R::sparklineScale(Kind::fan, sampleReadings()), 5800);
    EXPECT_EQ(R::sparklineScale(Kind::thermal, sampleReadings()), 110);
    EXPECT_EQ(R::sparklineScale(Kind::fan, MenuBarReadings {}), 6000);
}

// --- Pixels, with the real fonts

struct Ink {
    // The bounds stay null when nothing is drawn, so check the pixel count before drawing
    // conclusions from them.
    int pixels = 0;
    QRect bounds;
};

Ink inkOf(const QImage& image, const QRect& area)
{
    Ink ink;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=
    // here. The area is in device pixels and has to lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The threshold skips the faint outer fringe of antialiasing, which would otherwise
            // widen the bounds by a pixel.
            if (qAlpha(image.pixel(x, y)) > 24) {
                ++ink.pixels;
                // Uniting with a null rectangle returns the other one, so the first inked pixel
                // needs no special case.
                ink.bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

Ink inkOf(const QImage& image)
{
    return inkOf(image, image.rect());
}

// Every pixel is `rgb` at some alpha (compared premultiplied, as stored).
bool onlyIn(const QImage& image, QRgb rgb)
{
    // Converting back to straight alpha would magnify rounding in faint pixels: a channel of 200
    // at alpha 10 is stored as 8 and would read back as 204.
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < premultiplied.height(); ++y) {
        for (int x = 0; x < premultiplied.width(); ++x) {
            const QRgb px = premultiplied.pixel(x, y);
            // The reference colour is given the pixel's own alpha, so the opacity may vary freely
            // and only the hue is judged. A fully transparent pixel premultiplies to zero in any
            // colour and passes.
            const QRgb expected = qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), qAlpha(px)));
            if (std::abs(qRed(px) - qRed(expected)) > 1 || std::abs(qGreen(px) - qGreen(expected)) > 1
                || std::abs(qBlue(px) - qBlue(expected)) > 1)
                return false;
        }
    }
    return true;
}

bool hasPixelNear(const QImage& image, const QColor& color, int tolerance = 6)
{
    // Straight alpha, so that the stored channels can be compared with the palette colour
    // directly.
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb px = plain.pixel(x, y);
            // Only nearly opaque pixels count. A half-covered edge, or two overlapping translucent
            // shapes, could otherwise hit the colour by chance.
            if (qAlpha(px) > 240 && std::abs(qRed(px) - color.red()) <= tolerance
                && std::abs(qGreen(px) - color.green()) <= tolerance
                && std::abs(qBlue(px) - color.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

TEST(StatusItemRendererPixels, TextSitsOnTheBandCentre)
{
    // "H" is exactly cap high: centred at y 11 its ink spans 11 ± cap / 2, at two pixels per point.
    QImage image(80, 44, QImage::Format_ARGB32_Premultiplied);
    // A QImage of a given size starts with uninitialised memory, and leftover bytes would count as
    // ink.
    image.fill(Qt::transparent);
    // Set before the painter is opened, so that the drawing below is in points: the 80 by 44
    // pixels become a canvas of 40 by 22.
    image.setDevicePixelRatio(2);
    const QFont font = R::roundedFont(10, QFont::DemiBold, true);
    const R::TextExtents h = R::textExtents(QStringLiteral("H"), font);
    {
        // The inner scope destroys the painter, which finishes the drawing before the pixels are
        // read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        R::drawCenteredInBand(painter, QStringLiteral("H"), font, Qt::white, 0, 40, 11, Alignment::center);
    }
    const Ink ink = inkOf(image);
    // Half of top plus bottom plus one is the middle in pixels, and another half turns it into
    // points, hence the 4. Ink in rows 15 to 28 would give 44 / 4 = 11 here and 14 / 2 = 7 as its
    // height in the next check.
    EXPECT_NEAR((ink.bounds.top() + ink.bounds.bottom() + 1) / 4.0, 11, 0.5);
    EXPECT_NEAR((ink.bounds.bottom() + 1 - ink.bounds.top()) / 2.0, h.capHeight, 0.75);
    EXPECT_NEAR((ink.bounds.left() + ink.bounds.right() + 1) / 4.0, 20, 0.5);
    // The outline of "H" runs from the baseline to the cap height, give or take its rounded ends.
    EXPECT_NEAR(h.glyphBounds.height(), h.capHeight, 0.2);
    EXPECT_NEAR(h.glyphBounds.y(), 0, 0.1);
}

TEST(StatusItemRendererPixels, FontIsNunitoWithTabularDigitsAndChineseFallback)
{
    const QFont font = R::roundedFont(9, QFont::DemiBold, true);
    EXPECT_TRUE(font.families().first().startsWith(QStringLiteral("Nunito")));
    // The narrowest and the widest digits taking the same room is what lets a column be sized from
    // a sample such as "999M" and still fit other digits.
    EXPECT_DOUBLE_EQ(
        R::measureWidth(QStringLiteral("1111"), font), R::measureWidth(QStringLiteral("8888"), font));
    // One point per logical pixel: widths grow linearly with the size.
    EXPECT_NEAR(R::measureWidth(QStringLiteral("9999"), R::roundedFont(18, QFont::DemiBold, true)),
        2 * R::measureWidth(QStringLiteral("9999"), font), 0.1);
    // Chinese comes from a CJK face: roughly one em per character, with ink.
    const R::TextExtents chinese = R::textExtents(QStringLiteral("正常"), font);
    // Two characters at 9 points, one em each, make 18.
    EXPECT_NEAR(chinese.width, 18, 1.5);
    EXPECT_GT(chinese.glyphBounds.height(), 5);
}

// Text lines and tints are kept from one image to the next: a second drawing of the same readings
// is the same image, and one in the other appearance in between changes nothing about it.
TEST_F(RendererTest, KeptTextsAndTintsDrawTheSameImageAgain)
{
    const MenuBarReadings r = sampleReadings();
    // Both appearances are drawn once before either is repeated, so the repeats run with the kept
    // items of both in place, and one stored without regard to the appearance would come back in
    // the wrong colour.
    const QImage first = R::renderCompactStack(r, settings, true).image;
    const QImage other = R::renderCompactStack(r, settings, false).image;
    // Guards the two checks below: if both appearances looked the same, swapping them would go
    // unnoticed.
    EXPECT_NE(first, other);
    EXPECT_EQ(R::renderCompactStack(r, settings, true).image, first);
    EXPECT_EQ(R::renderCompactStack(r, settings, false).image, other);
}

TEST_F(RendererTest, ImagesAreTwentyTwoPointsAtTwoPixelsPerPoint)
{
    const MenuBarReadings r = sampleReadings();
    const StatusItemImage compact = R::renderCompactStack(r, settings, true);
    // Ties the image to compactBands with the real font samples. All three flags are true because
    // the default settings show temperature, fan and network.
    const R::CompactBands bands = R::compactBands(true, true, true, R::compactSamples());
    EXPECT_EQ(compact.widthPt, bands.width);
    for (const StatusItemImage& image :
        {compact, R::renderSingleIcon(r, settings, false), R::renderModule(Kind::fan, r, settings, true)}) {
        EXPECT_EQ(image.image.devicePixelRatio(), 2);
        EXPECT_EQ(image.image.height(), 44);
        EXPECT_EQ(image.image.width(), qRound(image.widthPt * 2));
        // A blank image of the right size would satisfy the checks above.
        EXPECT_GT(inkOf(image.image).pixels, 100);
    }
    // 26 is the lone ring of singleIconLayout, and 58 in the next check is a fan with icon and
    // value, so both lines also fix the default settings.
    EXPECT_EQ(R::renderSingleIcon(r, settings, true).widthPt, 26);
    EXPECT_EQ(R::renderModule(Kind::fan, r, settings, true).widthPt, 58);
}

// Each image is drawn at the ratio of the screen it is shown on, its geometry still in points; a
// ratio no screen has falls back to one pixel per point.
TEST_F(RendererTest, ImagesAtTheScreensPixelRatio)
{
    const MenuBarReadings r = sampleReadings();
    // NaN, infinity, zero and negative ratios are the ones that fall back to 1; used directly they
    // would give an image of no usable size.
    const struct {
        qreal asked;
        qreal drawn;
    } cases[] = {{1, 1}, {1.25, 1.25}, {1.5, 1.5}, {2, 2}, {3, 3}, {nan, 1}, {0, 1}, {-2, 1}, {inf, 1}};
    for (const auto& c : cases) {
        for (const StatusItemImage& image : {R::renderCompactStack(r, settings, true, c.asked),
                 R::renderSingleIcon(r, settings, false, c.asked),
                 R::renderModule(Kind::cpu, r, settings, true, c.asked)}) {
            EXPECT_EQ(image.image.devicePixelRatio(), c.drawn) << c.asked;
            // Fractional ratios round up so that no part of the last point is cut off: 22 * 1.25 =
            // 27.5 needs 28 rows.
            EXPECT_EQ(image.image.height(), std::ceil(22 * c.drawn)) << c.asked;
            EXPECT_EQ(image.image.width(), std::ceil(image.widthPt * c.drawn)) << c.asked;
            // The limit is lower than for ratio 2 because an image at ratio 1 has only a quarter
            // as many pixels.
            EXPECT_GT(inkOf(image.image).pixels, 40) << c.asked;
        }
    }
}

TEST_F(RendererTest, TemplateImagesAreDrawnOnlyInTheBaseColour)
{
    const MenuBarReadings r = sampleReadings();
    // All kinds are switched on and the capsule is given some opacity, so that each item's drawing
    // and the background have to keep to the one colour.
    settings.setSingleIconItems(allCasesVector());
    settings.setMenuBarBackgroundOpacity(0.6);
    for (const bool dark : {true, false}) {
        // The base colour belongs to the appearance, so it is looked up again for dark and light.
        const QRgb base = R::palette(dark).base.rgb();
        std::vector<StatusItemImage> images {
            R::renderCompactStack(r, settings, dark), R::renderSingleIcon(r, settings, dark)};
        for (const Kind kind : allCases<Kind>())
            images.push_back(R::renderModule(kind, r, settings, dark));
        for (const StatusItemImage& image : images) {
            EXPECT_TRUE(image.isTemplate);
            EXPECT_TRUE(onlyIn(image.image, base)) << image.widthPt << (dark ? " dark" : " light");
        }
    }
}

TEST_F(RendererTest, ColourStrategyDecidesTemplateAndShadow)
{
    MenuBarReadings r = sampleReadings();
    const MenuBarPalette dark = R::palette(true);

    settings.setColorStrategy(Strategy::alertTintOnly);
    EXPECT_TRUE(R::renderCompactStack(r, settings, true).isTemplate);
    // A warning of the hidden fan band leaves the image a template.
    settings.setCompactShowFan(false);
    r.fanSeverity = Sev::warning;
    EXPECT_TRUE(R::renderCompactStack(r, settings, true).isTemplate);
    // The processor is part of what is shown, so its grade, unlike the hidden fan's, takes the
    // image out of template mode.
    r.cpuSeverity = Sev::critical;
    const StatusItemImage alert = R::renderCompactStack(r, settings, true);
    EXPECT_FALSE(alert.isTemplate);
    EXPECT_TRUE(hasPixelNear(alert.image, dark.critical));
    // An alert does not switch on the accents: the graded value turns critical, and the rest stays
    // neutral.
    EXPECT_FALSE(hasPixelNear(alert.image, dark.blue));

    settings.setColorStrategy(Strategy::colorfulAlways);
    // A critical grade would replace the processor's blue, which is what the next checks look for.
    r.cpuSeverity = Sev::normal;
    const StatusItemImage colourful = R::renderCompactStack(r, settings, true);
    EXPECT_FALSE(colourful.isTemplate);
    EXPECT_TRUE(hasPixelNear(colourful.image, dark.blue));
    EXPECT_TRUE(hasPixelNear(colourful.image, dark.purple));
    // The contrast shadow: dark, half-transparent pixels where the white text has none.
    const QImage plain = colourful.image.convertToFormat(QImage::Format_ARGB32);
    // Counted on straight alpha, because in premultiplied form a faint white pixel has low
    // channels too: white at alpha 30 is stored as 30 and would pass for shadow.
    int shadow = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            shadow += qAlpha(plain.pixel(x, y)) > 20 && qRed(plain.pixel(x, y)) < 40 ? 1 : 0;
    EXPECT_GT(shadow, 50);

    // The network module stays a template whatever the strategy.
    EXPECT_TRUE(R::renderModule(Kind::network, r, settings, true).isTemplate);
    // The strategy is still colorfulAlways; this time the light palette is used, so its purple is
    // the one expected.
    const StatusItemImage gpu = R::renderModule(Kind::gpu, r, settings, false);
    EXPECT_FALSE(gpu.isTemplate);
    EXPECT_TRUE(hasPixelNear(gpu.image, R::palette(false).purple));
}

TEST_F(RendererTest, CapsuleOpacity)
{
    // With the optional parts hidden the image is at its narrowest, 41 points.
    settings.setCompactShowTemp(false);
    settings.setCompactShowFan(false);
    settings.setCompactShowNetwork(false);
    // A point inside the capsule and away from any text: x 2 pt, y 11 pt.
    const auto alphaAt = [&](double opacity, bool dark) {
        // Each call overwrites the stored opacity, so the cases do not depend on their order.
        settings.setMenuBarBackgroundOpacity(opacity);
        const QImage image = R::renderCompactStack(sampleReadings(), settings, dark).image;
        // pixel() counts device pixels, so the point (2, 11) is at (4, 22) at the default ratio of
        // 2.
        return qAlpha(image.pixel(4, 22)) / 255.0;
    };
    struct Case {
        double opacity;
        bool dark;
        double alpha;
    };
    // The setting scales a maximum alpha of 0.38 in the dark and 0.24 in the light, so 0.5 gives
    // 0.19 and 0.12. A value above 1 is held to 1, and NaN counts as 0.
    const Case cases[] = {
        {0, true, 0},
        {0.01, true, 0},
        {0.02, true, 0.02 * 0.38},
        {0.5, true, 0.5 * 0.38},
        {1, true, 0.38},
        {7, true, 0.38},
        {nan, true, 0},
        {0.5, false, 0.5 * 0.24},
        {1, false, 0.24},
    };
    // The tolerance of 0.01 is about two and a half steps of an 8-bit alpha.
    for (const Case& c : cases)
        EXPECT_NEAR(alphaAt(c.opacity, c.dark), c.alpha, 0.01) << c.opacity << c.dark;
}

// --- Bad input

TEST_F(RendererTest, BadReadingsKeepEveryImageInItsSize)
{
    struct Case {
        const char* name;
        std::function<void(MenuBarReadings&)> set;
    };
    // Puts one bad number into the readings together. Minimum and maximum speed become equal as
    // well, so the fan's range is 0 at the same time as its speed is broken. One fan stays in the
    // list, which keeps its band in the layout.
    const auto everything = [](double v) {
        return [=](MenuBarReadings& r) {
            r.cpu.totalUsage = v;
            r.thermal.primaryCelsius = v;
            r.thermal.fans = {FanReading {.currentRPM = v, .minRPM = v, .maxRPM = v}};
            r.gpu.deviceUtilization = v;
            r.network.downloadBytesPerSec = v;
            r.network.uploadBytesPerSec = v;
            r.battery = {.isPresent = true, .chargePercent = v};
            r.cpuHistory = {v, v, v};
            r.fanHistory = {v, 1, v};
            r.thermalHistory = {v, v};
        };
    };
    const Case cases[] = {
        {"not a number", everything(nan)},
        {"infinite", everything(inf)},
        {"minus infinite", everything(-inf)},
        {"negative", everything(-250)},
        {"huge", everything(1e300)},
        {"most negative", everything(-1e300)},
        {"memory used above total",
            [](MenuBarReadings& r) {
                r.memory.totalBytes = 1;
                // The largest possible count over a total of 1 byte gives an enormous percentage,
                // which has to be held before it reaches a text or a shape.
                r.memory.usedBytes = UINT64_MAX;
            }},
        {"no sensors and no fans",
            [](MenuBarReadings& r) {
                // Default metrics have no temperature, no fans, no GPU value and no battery, so
                // every placeholder is drawn at once.
                r.thermal = ThermalMetrics {};
                r.gpu = GPUMetrics {};
                r.battery = BatteryMetrics {};
            }},
        {"empty histories",
            [](MenuBarReadings& r) {
                r.cpuHistory.clear();
                r.fanHistory.clear();
            }},
        {"long interface name", [](MenuBarReadings& r) { r.network.activeInterface = QString(4096, u'x'); }},
    };
    settings.setSingleIconItems(allCasesVector());

    // Sizes of the readings above, as the sample machine gives them: only the fan band may come
    // and go with the readings.
    const auto sizes = [&](const MenuBarReadings& r) {
        // Gathers the widths in a fixed order, so that two sets of readings can be compared as
        // whole vectors.
        std::vector<qreal> widths {
            R::renderCompactStack(r, settings, true).widthPt, R::renderSingleIcon(r, settings, true).widthPt};
        for (const Kind kind : allCases<Kind>())
            widths.push_back(R::renderModule(kind, r, settings, true).widthPt);
        return widths;
    };
    for (const ModuleDisplayStyle style : allCases<ModuleDisplayStyle>()) {
        // Module widths and drawing paths differ by style, so the bad readings go through each of
        // them.
        settings.setModularStyle(style);
        for (const Case& c : cases) {
            MenuBarReadings r = sampleReadings();
            c.set(r);
            // The reference is the healthy machine, with its fan removed when the case has none. A
            // broken number may change what is written, but not how much room it takes, or the
            // neighbouring menu bar items would move.
            MenuBarReadings reference = sampleReadings();
            reference.thermal.fans
                = r.thermal.fans.empty() ? std::vector<FanReading> {} : reference.thermal.fans;
            EXPECT_EQ(sizes(r), sizes(reference)) << c.name;

            // The compact texts stay in their bands: nothing in the right margin.
            const QImage compact = R::renderCompactStack(r, settings, true).image;
            // Six pixels are the last 3 points of the image, and the 4 checked for the icon are
            // its last 2. A text that outgrew its band would leave ink there.
            EXPECT_EQ(inkOf(compact, QRect(compact.width() - 6, 0, 6, 44)).pixels, 0) << c.name;
            const StatusItemImage icon = R::renderSingleIcon(r, settings, true);
            EXPECT_EQ(inkOf(icon.image, QRect(icon.image.width() - 4, 0, 4, 44)).pixels, 0) << c.name;
            EXPECT_EQ(icon.image.height(), 44);
        }
    }
}

TEST_F(RendererTest, EmptyModuleListsFallBackToTheProcessorRing)
{
    // An empty list can be stored, so the renderer has to supply the processor itself instead of
    // producing an image without content.
    settings.setSingleIconItems({});
    const StatusItemImage image = R::renderSingleIcon(sampleReadings(), settings, true);
    EXPECT_EQ(image.widthPt, 26);
    // The width alone would also fit an empty picture; the ink shows that the ring is there.
    EXPECT_GT(inkOf(image.image).pixels, 100);
}

} // namespace

// Texts wider than the slot the layout gives them keep the minimum gap to the shape beside them:
// the sparkline frame narrows, the bar moves right, a rate text starts at its column.
TEST(StatusItemRendererGaps, TextsKeepTheirGapToTheShapesBesideThem)
{
    // Left edge of the visible ink, not of the advance, because the gap is judged by what can be
    // seen. The slot is that of a sparkline module 48 wide: it starts at 48 - 27 = 21 and is 26
    // wide, so a right-aligned value ends at 47.
    const auto inkLeftOfValue = [](const QString& value) {
        const R::TextExtents e = R::textExtents(value, R::roundedFont(9, QFont::DemiBold, true));
        return R::bandOrigin(value, e, 48 - 27, 26, 11, Alignment::right).x() + e.glyphBounds.x();
    };
    for (const QString& value : {QStringLiteral("100%"), QStringLiteral("37%"), QStringLiteral("--%")}) {
        const qreal frame = R::sparklineFrameWidth(value, 48 - 27, 26);
        EXPECT_LE(frame, 24) << value.toStdString();
        // The frame starts at x 2, so 2 + frame is its right edge. The tiny allowance absorbs
        // rounding when the frame is cut to exactly the minimum gap.
        EXPECT_GE(inkLeftOfValue(value) - (2 + frame), R::minimumGap - 1e-9) << value.toStdString();
    }
    // A two-digit value leaves the frame its full 24, and a three-digit one makes it give way.
    // Without the second check a frame that never narrowed would go unnoticed for as long as the
    // gap happened to hold.
    EXPECT_EQ(R::sparklineFrameWidth(QStringLiteral("37%"), 48 - 27, 26), 24);
    EXPECT_LT(R::sparklineFrameWidth(QStringLiteral("100%"), 48 - 27, 26), 24);

    for (const char* label : {"CPU", "MEM", "THM", "TMP", "GPU", "FAN", "BAT"}) {
        const QString text = QString::fromUtf8(label);
        const R::TextExtents e = R::textExtents(text, R::roundedFont(7.5, QFont::DemiBold, false));
        const qreal barX = R::moduleBarX(text);
        // 21 is the bar's normal place, and a wide label can only push it to the right.
        EXPECT_GE(barX, 21) << label;
        // The bar is 7 wide and the module 34, so this is how far it may move before it is cut
        // off.
        EXPECT_LE(barX + 7, 34) << label;
        // The label is drawn from x 2. For a QRectF right() is x plus width, the true edge, unlike
        // the last-pixel meaning it has for QRect.
        EXPECT_GE(barX - (2 + e.glyphBounds.right()), R::minimumGap - 1e-9) << label;
    }

    const QFont rate = R::roundedFont(8.6, QFont::Bold, true);
    // The column is sized for "999M", rounded up to a whole point.
    const qreal column = std::ceil(R::measureWidth(QStringLiteral("999M"), rate));
    EXPECT_EQ(R::rateAlignment(QStringLiteral("999M"), rate, column), Alignment::right);
    EXPECT_EQ(R::rateAlignment(QStringLiteral("1.5M"), rate, column), Alignment::right);
    // "1023K" has a character more than the column was sized for. Aligned right, it would run out
    // over the left edge towards the shape beside it; aligned left, the excess goes to the other
    // side.
    EXPECT_EQ(R::rateAlignment(QStringLiteral("1023K"), rate, column), Alignment::left);
}
