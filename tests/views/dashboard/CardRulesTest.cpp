/*
 * Checks the rules that turn readings into the texts, tones and fractions shown on the dashboard
 * cards and in the process list. The rules are static functions, so they are called with hand-made
 * values and no widget is built. Most limits are tested on both sides, along with missing, zero
 * and impossible readings. Tests share no state, but several change one metrics object step by
 * step, so a later expectation can depend on fields set earlier in the same test.
 */
#include "views/dashboard/BatteryCardView.h"
#include "views/dashboard/CPUCardView.h"
#include "views/dashboard/DiskCardView.h"
#include "views/dashboard/GPUCardView.h"
#include "views/dashboard/MemoryCardView.h"
#include "views/dashboard/NetworkCardView.h"
#include "views/dashboard/ProcessListPainter.h"
#include "views/dashboard/ProcessListView.h"
#include "views/dashboard/ThermalCardView.h"

#include "models/BatteryMetrics.h"
#include "models/DiskMetrics.h"
#include "models/GPUMetrics.h"
#include "models/MemoryMetrics.h"
#include "models/ThermalMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Decodes the literal as UTF-8, which the Chinese texts, arrows and dashes need to compare equal.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(CPUCardRules, GradePillAndTexts)
{
    EXPECT_EQ(CPUCardView::gradePillText(MetricSeverity::normal), std::nullopt);
    EXPECT_EQ(CPUCardView::gradePillText(MetricSeverity::warning), q("偏高"));
    EXPECT_EQ(CPUCardView::gradePillText(MetricSeverity::critical), q("高负载"));
    // 12.25 is exact in binary, so this is a true tie between 12.2 and 12.3; the even digit is
    // expected.
    EXPECT_EQ(CPUCardView::percentText(12.25), q("12.2%"));
    EXPECT_EQ(CPUCardView::percentText(100), q("100.0%"));
    EXPECT_EQ(CPUCardView::coreDetailTitle(10), q("核心实时分布 (10 核)"));
    EXPECT_EQ(CPUCardView::loadText(1.5, 1.234, 0), q("负载 1.50 / 1.23 / 0.00"));
    EXPECT_EQ(CPUCardView::chartHeight(true), 32);
    EXPECT_EQ(CPUCardView::chartHeight(false), 40);
}

TEST(MemoryCardRules, ShortSizesSwapAndComposition)
{
    const struct {
        uint64_t bytes;
        const char* text;
    } sizes[] = {{0, "0M"}, {1073741823ULL, "1024M"}, {1073741824ULL, "1.0G"}, {17179869184ULL, "16.0G"}};
    // The unit changes at exactly 1 GiB (1073741824 bytes). One byte less is still shown in
    // megabytes and rounds up to 1024M, not to 1.0G.
    for (const auto& c : sizes)
        EXPECT_EQ(MemoryCardView::shortGB(c.bytes), q(c.text)) << c.bytes;

    const uint64_t fourGiB = 4ULL << 30;
    EXPECT_EQ(MemoryCardView::swapPillText(0), q("无 Swap"));
    EXPECT_EQ(MemoryCardView::swapPillTone(0), PastelTone::green);
    EXPECT_EQ(MemoryCardView::swapPillText(fourGiB), q("Swap 4.0 GB"));
    EXPECT_EQ(MemoryCardView::swapPillTone(fourGiB), PastelTone::blue);
    // 4 GiB itself still counts as moderate: the tone turns orange one byte above it, although
    // both amounts would print as 4.0 GB.
    EXPECT_EQ(MemoryCardView::swapPillTone(fourGiB + 1), PastelTone::orange);

    MemoryMetrics memory;
    // A fresh object has a total of 0, so the share of use must come out as 0 without a division
    // by zero.
    EXPECT_EQ(MemoryCardView::usedPillText(memory), q("0%"));
    for (const double fraction : MemoryCardView::compositionFractions(memory))
        EXPECT_EQ(fraction, 0);
    memory.totalBytes = 1000;
    memory.appBytes = 500;
    // A cached amount far above the total must be capped at a fraction of 1, or its segment would
    // outgrow the bar. The app share is unaffected: 500 of 1000 is 0.5.
    memory.cachedBytes = std::numeric_limits<uint64_t>::max();
    const auto fractions = MemoryCardView::compositionFractions(memory);
    EXPECT_DOUBLE_EQ(fractions[0], 0.5);
    EXPECT_DOUBLE_EQ(fractions[3], 1.0);
    memory.pressureLevel = MemoryPressureLevel::normal;
    EXPECT_EQ(MemoryCardView::pressurePillText(memory), q("压力 正常"));
}

TemperatureSensor sensor(const char* id, SensorCategory category, double celsius, const char* source = "SMC")
{
    return {q(id), q(id), category, celsius, q(source)};
}

// Either input can raise the label by itself: a fair state wins over a normal severity, and a
// critical severity over a nominal state. Only when both are calm is the label the normal one.
TEST(ThermalCardRules, StatusLabelPrefersARaisedState)
{
    EXPECT_EQ(
        ThermalCardView::thermalStatusLabel(ThermalHealthState::fair, MetricSeverity::normal), q("偏热"));
    EXPECT_EQ(ThermalCardView::thermalStatusLabel(ThermalHealthState::nominal, MetricSeverity::critical),
        q("过热"));
    EXPECT_EQ(
        ThermalCardView::thermalStatusLabel(ThermalHealthState::nominal, MetricSeverity::warning), q("偏热"));
    EXPECT_EQ(ThermalCardView::thermalStatusLabel(ThermalHealthState::critical, MetricSeverity::normal),
        q("严重过热"));
    EXPECT_EQ(
        ThermalCardView::thermalStatusLabel(ThermalHealthState::nominal, MetricSeverity::normal), q("正常"));
}

TEST(ThermalCardRules, TemperatureTonesIncludeTheirBounds)
{
    EXPECT_EQ(ThermalCardView::temperatureTone(71.9), PastelTone::green);
    EXPECT_EQ(ThermalCardView::temperatureTone(72.0), PastelTone::orange);
    EXPECT_EQ(ThermalCardView::temperatureTone(88.0), PastelTone::red);
    // NaN compares false with every bound, so a reading that is not a number must end in the calm
    // tone and not in a warning.
    EXPECT_EQ(ThermalCardView::temperatureTone(std::nan("")), PastelTone::green);
}

TEST(ThermalCardRules, GroupsTakeTheProcessorRuleAndOtherwiseTheHottest)
{
    std::vector<TemperatureSensor> sensors;
    // Eight processor readings from SMC: the hottest quarter is 90 and 84.
    for (const double c : {50.0, 52.0, 55.0, 60.0, 61.0, 70.0, 84.0, 90.0})
        sensors.push_back(
            sensor(("cpu" + std::to_string(static_cast<int>(c))).c_str(), SensorCategory::cpu, c));
    sensors.push_back(sensor("ssd1", SensorCategory::ssd, 40));
    sensors.push_back(sensor("ssd2", SensorCategory::ssd, 45));
    sensors.push_back(sensor("amb", SensorCategory::ambient, 30));

    const auto groups = ThermalCardView::summarizedCategories(sensors);
    ASSERT_EQ(groups.size(), 3U);
    EXPECT_EQ(groups[0].first, SensorCategory::cpu);
    // A quarter of eight readings is two, and (90 + 84) / 2 = 87. That is below the red bound of
    // 88, so the group is orange, although its hottest reading alone would be red.
    EXPECT_DOUBLE_EQ(groups[0].second, 87);
    EXPECT_EQ(ThermalCardView::temperatureTone(groups[0].second), PastelTone::orange);
    EXPECT_EQ(groups[1].first, SensorCategory::ssd);
    // Other categories take their maximum: 45 here, not the mean of 42.5.
    EXPECT_DOUBLE_EQ(groups[1].second, 45);
    EXPECT_EQ(groups[2].first, SensorCategory::ambient);
    EXPECT_TRUE(ThermalCardView::summarizedCategories({}).empty());
}

TEST(ThermalCardRules, FanBarsChartAndTexts)
{
    EXPECT_EQ(ThermalCardView::fanBarFraction(0, 6000), 0);
    // 100 of 6000 is under 2 %, but a turning fan gets at least 0.06 so that its bar can be seen.
    // A fan at 0 gets no bar.
    EXPECT_DOUBLE_EQ(ThermalCardView::fanBarFraction(100, 6000), 0.06);
    EXPECT_DOUBLE_EQ(ThermalCardView::fanBarFraction(7000, 6000), 1);
    EXPECT_DOUBLE_EQ(ThermalCardView::fanBarFraction(3000, 6000), 0.5);
    EXPECT_EQ(ThermalCardView::fanBarFraction(-5, 6000), 0);
    EXPECT_EQ(ThermalCardView::fanBarFraction(std::nan(""), 6000), 0);
    // With no known maximum, a turning fan fills its bar.
    EXPECT_DOUBLE_EQ(ThermalCardView::fanBarFraction(500, 0), 1);

    ThermalMetrics thermal;
    EXPECT_EQ(ThermalCardView::fanChartMaximum(thermal), 6000);
    thermal.fans = {{0, q("a"), 1200, 0, 800}, {1, q("b"), 900, 0, 4900}};
    // The second fan's 4900 does not set the scale; the result is 1000, above the first fan's
    // limit of 800.
    EXPECT_EQ(ThermalCardView::fanChartMaximum(thermal), 1000);
    EXPECT_EQ(ThermalCardView::sensorToggleText(false, 20), q("查看全部 20 个硬件传感器"));
    EXPECT_EQ(ThermalCardView::sensorToggleText(true, 20), q("收起详细传感器"));
    // 2544 / 4900 is 51.9 %, rounded to 52 %.
    EXPECT_EQ(ThermalCardView::fanSummary({0, q("a"), 2544, 0, 4900}), q("52% · 0–4900 RPM"));
}

TEST(GPUNetworkDiskCardRules, PillsAndTones)
{
    GPUMetrics gpu;
    EXPECT_EQ(GPUCardView::utilizationPillText(gpu), q("--"));
    gpu.deviceUtilization = 37.5;
    EXPECT_EQ(GPUCardView::utilizationPillText(gpu), q("38%"));
    EXPECT_EQ(GPUCardView::memoryPillText(gpu), std::nullopt);
    gpu.inUseMemoryBytes = 0;
    // Zero bytes in use hides the pill just as a missing reading does.
    EXPECT_EQ(GPUCardView::memoryPillText(gpu), std::nullopt);
    gpu.inUseMemoryBytes = 1536ULL << 20;
    EXPECT_EQ(GPUCardView::memoryPillText(gpu), q("显存 1.5 GB"));

    // With the flag set the rate is shown in bits: 125000 bytes are 1000000 bits, hence 1.0M. A
    // negative rate is shown as 0.
    EXPECT_EQ(NetworkCardView::downloadPillText(125000, true), q("↓ 1.0M"));
    EXPECT_EQ(NetworkCardView::uploadPillText(-3, false), q("↑ 0B"));

    DiskMetrics disk;
    EXPECT_EQ(DiskCardView::cardTone(disk), PastelTone::blue);
    EXPECT_EQ(DiskCardView::freePillText(disk), std::nullopt);
    const struct {
        uint64_t total;
        uint64_t available;
        PastelTone card;
        PastelTone row;
    } volumes[] = {
        {1000, 81, PastelTone::orange, PastelTone::red}, // 91.9 % used
        {1000, 80, PastelTone::red, PastelTone::red}, // 92 %
        {1000, 200, PastelTone::blue, PastelTone::orange}, // 80 %
        {0, 0, PastelTone::blue, PastelTone::blue}, // no size
        {100, 500, PastelTone::blue, PastelTone::blue}, // more free than its size
    };
    // Card and row use different limits for the same volume. At 80 % the row is orange and the
    // card still blue; at 91.9 % the row is red and the card orange; from 92 % both are red. More
    // free space than the total counts as nothing used, where an unsigned subtraction would wrap
    // round.
    for (const auto& c : volumes) {
        DiskVolumeInfo volume {q("/"), q("root"), q("/"), c.total, c.available, true};
        disk.volumes = {volume};
        EXPECT_EQ(DiskCardView::cardTone(disk), c.card) << c.total << " " << c.available;
        EXPECT_EQ(DiskCardView::volumeTone(volume.usedPercent()), c.row) << c.total << " " << c.available;
    }
    EXPECT_EQ(DiskCardView::volumeUsageText({q("/"), q("x"), q("/"), 0, 0, true}), q("0 B / 0 B (0%)"));
}

TEST(BatteryCardRules, TonePowerStatusAndGrid)
{
    BatteryMetrics battery;
    battery.isPresent = true;
    battery.chargePercent = 17.9;
    EXPECT_EQ(BatteryCardView::cardTone(battery), PastelTone::red);
    battery.chargePercent = 18.0;
    EXPECT_EQ(BatteryCardView::cardTone(battery), PastelTone::green);
    battery.chargePercent = 5;
    battery.isPluggedIn = true;
    // On external power even 5 % is no alarm; the same charge on battery is below the limit of 18.
    EXPECT_EQ(BatteryCardView::cardTone(battery), PastelTone::green);

    EXPECT_EQ(BatteryCardView::powerPillText(battery), std::nullopt);
    battery.powerWatts = 0;
    // A reading of 0 W is shown, with a plus sign; only a missing reading hides the pill.
    EXPECT_EQ(BatteryCardView::powerPillText(battery), q("+0.0W"));
    battery.powerWatts = -8.44;
    EXPECT_EQ(BatteryCardView::powerPillText(battery), q("-8.4W"));

    // The text follows the power flags, not the charge, which is still 5 % here.
    EXPECT_EQ(BatteryCardView::statusText(battery), q("已接通电源（保持满电）"));
    battery.isCharging = true;
    EXPECT_EQ(BatteryCardView::statusText(battery), q("正在充电"));
    EXPECT_EQ(BatteryCardView::cardIcon(battery), q("bolt.batteryblock.fill"));
    EXPECT_EQ(BatteryCardView::durationText(135), q("2h 15m"));

    // None of the optional readings is set yet, and each contributes an item only when it is
    // there.
    EXPECT_TRUE(BatteryCardView::gridItems(battery, TemperatureUnit::celsius).empty());
    battery.healthPercent = 79.6;
    battery.temperatureCelsius = 30;
    battery.timeRemainingMinutes = 135;
    const auto items = BatteryCardView::gridItems(battery, TemperatureUnit::fahrenheit);
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(items[0].value, q("80%"));
    // 79.6 is printed as 80% and yet gets the orange dot, so text and tone are checked separately.
    EXPECT_EQ(items[0].dot, PastelTone::orange);
    // 30 °C is 30 * 9 / 5 + 32 = 86 °F.
    EXPECT_EQ(items[1].value, q("86°F"));
    // The label speaks of the time until full because isCharging was set above.
    EXPECT_EQ(items[2].label, q("预计充满"));
}

TEST(ProcessListRules, ValueTonesIncludeTheirBounds)
{
    using Tab = ProcessListView::SortTab;
    const struct {
        Tab tab;
        double cpu;
        uint64_t memory;
        PastelTone tone;
        const char* text;
    } cases[] = {
        {Tab::cpu, 49.9, 0, PastelTone::blue, "49.9%"},
        {Tab::cpu, 50, 0, PastelTone::orange, "50.0%"},
        {Tab::cpu, 100, 0, PastelTone::red, "100.0%"},
        {Tab::cpu, 180, 0, PastelTone::red, "180.0%"},
        {Tab::cpu, std::nan(""), 0, PastelTone::blue, nullptr},
        {Tab::memory, 500, (2ULL << 30) - 1, PastelTone::purple, "2.0 GB"},
        {Tab::memory, 0, 2ULL << 30, PastelTone::orange, "2.0 GB"},
        {Tab::memory, 0, 4ULL << 30, PastelTone::red, "4.0 GB"},
    };
    // The tab decides which reading counts: 500 % CPU does not colour a memory row. One byte under
    // 2 GiB already prints as 2.0 GB but keeps the lower tone, so tones come from the raw bytes.
    for (const auto& c : cases) {
        ProcessSnapshot process;
        process.cpuPercent = c.cpu;
        process.memoryBytes = c.memory;
        EXPECT_EQ(ProcessListPainter::valueTone(c.tab, process), c.tone) << c.cpu << " " << c.memory;
        // The NaN case has no text to compare; only its tone is checked.
        if (c.text != nullptr) {
            EXPECT_EQ(ProcessListPainter::valueText(c.tab, process), q(c.text));
        }
    }
    EXPECT_EQ(ProcessListPainter::toggleText(false, 5), q("展开全部 5 项"));
    EXPECT_EQ(ProcessListPainter::toggleText(true, 5), q("收起至前 3 项"));
    EXPECT_EQ(ProcessListPainter::tabTitle(Tab::cpu), q("CPU"));
    EXPECT_EQ(ProcessListPainter::tabTitle(Tab::memory), q("内存"));
}

} // namespace
