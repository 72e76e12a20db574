/*
 * Pins down the arithmetic, raw-value conversions, equality and shared placeholders of the metric
 * records. Several tests run a table of cases through one accessor and put the inputs into the
 * failure message, so that a broken row can be found. The placeholder tests expect each empty() to
 * hand out one object per type, built on first use with a timestamp that then stays put. The
 * concurrent test needs placeholders nobody has touched yet, so its work happens in a child
 * process: two threads collect addresses and timestamps through readEmptyValues, and
 * raceOnFirstUse returns the verdict as an exit code.
 */
#include "models/BatteryMetrics.h"
#include "models/CPUMetrics.h"
#include "models/DiskMetrics.h"
#include "models/GPUMetrics.h"
#include "models/MemoryMetrics.h"
#include "models/MetricSeverity.h"
#include "models/NetworkMetrics.h"
#include "models/ProcessSnapshot.h"
#include "models/SensorCategory.h"
#include "models/ThermalMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <latch>
#include <limits>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Serves as an input only: NaN compares unequal even to itself, so a row expecting it could not
// pass EXPECT_DOUBLE_EQ.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A zero total must give 0 instead of dividing by zero, even when used bytes are reported. Use
// above the total is capped, so 1,500 of 1,000 reads 100 and not 150. The row with both values at
// the uint64_t maximum would expose a formula that multiplies by 100 in integers before it
// divides.
TEST(MemoryMetricsTest, UsedPercentStaysWithinRangeAndSurvivesZeroTotal)
{
    struct Case {
        uint64_t total;
        uint64_t used;
        double expected;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0, 1'000, 0},
        {1'000, 1'500, 100},
        {8'000, 2'000, 25},
        {std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max(), 100},
    };
    for (const Case& c : cases) {
        const MemoryMetrics m {.totalBytes = c.total, .usedBytes = c.used};
        EXPECT_DOUBLE_EQ(m.usedPercent(), c.expected) << "total " << c.total << " used " << c.used;
    }
}

// Available space can exceed the total, as in the first row. The subtraction is on unsigned
// numbers, so 100 - 150 would wrap to a huge value unless it is held at 0. Zero totals must also
// give 0 percent without a division.
TEST(DiskVolumeInfoTest, UsedBytesAndPercentNeverUnderflow)
{
    struct Case {
        uint64_t total;
        uint64_t available;
        uint64_t usedBytes;
        double usedPercent;
    };
    const Case cases[] = {
        {100, 150, 0, 0},
        {0, 0, 0, 0},
        {0, 10, 0, 0},
        {100, 25, 75, 75},
        {100, 100, 0, 0},
        {100, 0, 100, 100},
    };
    for (const Case& c : cases) {
        const DiskVolumeInfo v {.totalBytes = c.total, .availableBytes = c.available};
        EXPECT_EQ(v.usedBytes(), c.usedBytes) << "total " << c.total << " available " << c.available;
        EXPECT_DOUBLE_EQ(v.usedPercent(), c.usedPercent)
            << "total " << c.total << " available " << c.available;
    }
}

// The percentage is the place of the speed between minimum and maximum, held within 0 to 100:
// 3,000 in 1,000 to 5,000 is 2,000 / 4,000, or 50. Where the maximum is not above the minimum
// there is no span to divide by, so a turning fan counts as 100 and a stopped one as 0. NaN slips
// through ordinary range comparisons, which is why it has its own row.
TEST(FanReadingTest, SpeedPercentHandlesMissingRangeAndOutOfRangeSpeeds)
{
    struct Case {
        const char* what;
        double minRPM;
        double maxRPM;
        double currentRPM;
        double expected;
    };
    const Case cases[] = {
        {"no range, turning", 1'200, 1'200, 800, 100},
        {"no range, stopped", 1'200, 1'200, 0, 0},
        {"inverted range, turning", 5'000, 1'000, 2'000, 100},
        {"unknown range, stopped", 0, 0, 0, 0},
        {"below minimum", 1'000, 5'000, 500, 0},
        {"above maximum", 1'000, 5'000, 6'000, 100},
        {"midway", 1'000, 5'000, 3'000, 50},
        {"unreadable speed", 1'000, 5'000, nan, 0},
    };
    for (const Case& c : cases) {
        const FanReading fan {.id = 0, .minRPM = c.minRPM, .maxRPM = c.maxRPM};
        FanReading turning = fan;
        turning.currentRPM = c.currentRPM;
        EXPECT_DOUBLE_EQ(turning.speedPercent(), c.expected) << c.what;
    }
}

// Right and Rear tie at 2,400, and the earlier one, id 1, must win. A search that replaced its
// candidate on equal speed would return id 2.
TEST(ThermalMetricsTest, PrimaryFanIsTheFirstOfTheFastest)
{
    const ThermalMetrics m {.fans = {
                                {.id = 0, .name = QStringLiteral("Left"), .currentRPM = 1'800},
                                {.id = 1, .name = QStringLiteral("Right"), .currentRPM = 2'400},
                                {.id = 2, .name = QStringLiteral("Rear"), .currentRPM = 2'400},
                            }};
    // An assertion that ends the test, because the next line dereferences the optional.
    ASSERT_TRUE(m.primaryFan().has_value());
    EXPECT_EQ(m.primaryFan()->id, 1);
    EXPECT_TRUE(m.hasFans());
}

// A temperature is set on purpose: a record that holds other readings still has no fan to offer.
TEST(ThermalMetricsTest, NoFansMeansNoPrimaryFan)
{
    const ThermalMetrics m {.primaryCelsius = 45.0};
    EXPECT_FALSE(m.primaryFan().has_value());
    EXPECT_FALSE(m.hasFans());
}

// A volume flagged as root wins from second place, and the first flagged one wins over a later
// one. With no flag set the first volume stands in, and an empty list gives no volume at all.
TEST(DiskMetricsTest, RootVolumeFallsBackToTheFirstVolume)
{
    const auto volume = [](const char* id, bool isRoot) {
        return DiskVolumeInfo {.id = QString::fromLatin1(id), .isRoot = isRoot};
    };
    struct Case {
        std::vector<DiskVolumeInfo> volumes;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {{volume("home", false), volume("root", true), volume("other-root", true)}, QStringLiteral("root")},
        {{volume("data", false), volume("backup", false)}, QStringLiteral("data")},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        const DiskMetrics m {.volumes = c.volumes};
        const std::optional<DiskVolumeInfo> root = m.rootVolume();
        // Ends the test on a mismatch, so the expected id below is dereferenced only when it
        // exists.
        ASSERT_EQ(root.has_value(), c.expected.has_value());
        if (root) {
            EXPECT_EQ(root->id, *c.expected);
        }
    }
}

// The enumerators must compare in order of gravity, so that std::max over several grades picks the
// worst one whatever their position in the list.
TEST(MetricSeverityTest, OrdersByGrade)
{
    EXPECT_GT(MetricSeverity::warning, MetricSeverity::normal);
    EXPECT_LT(MetricSeverity::warning, MetricSeverity::critical);
    EXPECT_EQ(std::max({MetricSeverity::normal, MetricSeverity::critical, MetricSeverity::warning}),
        MetricSeverity::critical);
}

// The range -1 to 5 takes in a value below and above each scale. The pressure scale has a gap: 3
// is refused although 2 and 4 convert. A raw 4 is therefore a valid pressure but neither a
// severity nor a thermal state. Whatever converts must give the same number back.
TEST(ScaleConversionTest, OnlyTheListedRawValuesConvert)
{
    for (int64_t raw = -1; raw <= 5; ++raw) {
        const bool severityValid = raw >= 0 && raw <= 2;
        const bool pressureValid = raw == 1 || raw == 2 || raw == 4;
        const bool thermalValid = raw >= 0 && raw <= 3;
        const auto severity = metricSeverityFromRaw(raw);
        const auto pressure = memoryPressureLevelFromRaw(raw);
        const auto thermal = thermalHealthStateFromRaw(raw);
        ASSERT_EQ(severity.has_value(), severityValid) << raw;
        ASSERT_EQ(pressure.has_value(), pressureValid) << raw;
        ASSERT_EQ(thermal.has_value(), thermalValid) << raw;
        if (severity) {
            EXPECT_EQ(rawValue(*severity), raw);
        }
        if (pressure) {
            EXPECT_EQ(rawValue(*pressure), raw);
        }
        if (thermal) {
            EXPECT_EQ(rawValue(*thermal), raw);
        }
    }
}

// Four thermal states fold onto three grades: fair has a label of its own but still counts as
// normal, and only serious raises a warning. The thermal state thus cannot be recovered from its
// severity.
TEST(ScaleConversionTest, StatesMapOntoSeverityWithTheirLabels)
{
    struct PressureCase {
        MemoryPressureLevel level;
        const char16_t* label;
        MetricSeverity severity;
    };
    const PressureCase pressureCases[] = {
        {MemoryPressureLevel::normal, u"正常", MetricSeverity::normal},
        {MemoryPressureLevel::warning, u"偏高", MetricSeverity::warning},
        {MemoryPressureLevel::critical, u"严重", MetricSeverity::critical},
    };
    for (const PressureCase& c : pressureCases) {
        EXPECT_EQ(label(c.level), QString::fromUtf16(c.label));
        EXPECT_EQ(severity(c.level), c.severity) << rawValue(c.level);
    }

    struct ThermalCase {
        ThermalHealthState state;
        const char16_t* label;
        MetricSeverity severity;
    };
    const ThermalCase thermalCases[] = {
        {ThermalHealthState::nominal, u"正常", MetricSeverity::normal},
        {ThermalHealthState::fair, u"偏热", MetricSeverity::normal},
        {ThermalHealthState::serious, u"高温降频风险", MetricSeverity::warning},
        {ThermalHealthState::critical, u"严重过热", MetricSeverity::critical},
    };
    for (const ThermalCase& c : thermalCases) {
        EXPECT_EQ(label(c.state), QString::fromUtf16(c.label));
        EXPECT_EQ(severity(c.state), c.severity) << rawValue(c.state);
    }
}

// The list is compared as a whole, so a category added, dropped or moved in allCases no longer
// matches.
TEST(SensorCategoryTest, AllCasesAreInRankOrderAndRoundTrip)
{
    const std::array expected {SensorCategory::cpu, SensorCategory::gpu, SensorCategory::ssd,
        SensorCategory::battery, SensorCategory::ambient, SensorCategory::other};
    EXPECT_EQ(allCases<SensorCategory>(), expected);
    for (SensorCategory category : allCases<SensorCategory>())
        EXPECT_EQ(sensorCategoryFromRaw(rawValue(category)), category) << rawValue(category).toStdString();
}

// Conversion neither trims nor folds case: missing spaces around the slash, a lower-case "soc" or
// one trailing space is enough for a refusal. The enumerator name "other" is not a stored title
// either.
TEST(SensorCategoryTest, OnlyTheExactTitleConverts)
{
    struct Case {
        const char16_t* raw;
        std::optional<SensorCategory> expected;
    };
    const Case cases[] = {
        {u"其他传感器", SensorCategory::other},
        {u"处理器 / SoC", SensorCategory::cpu},
        {u"处理器/SoC", std::nullopt},
        {u"处理器 / soc", std::nullopt},
        {u"图形芯片 gpu", std::nullopt},
        {u"其他传感器 ", std::nullopt},
        {u" 电池", std::nullopt},
        {u"", std::nullopt},
        {u"other", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sensorCategoryFromRaw(QString::fromUtf16(c.raw)), c.expected)
            << QString::fromUtf16(c.raw).toStdString();
}

TEST(RecordEqualityTest, ComparesEveryFieldIncludingOptionalPresence)
{
    const GPUMetrics gpu = GPUMetrics::empty();
    GPUMetrics measured = gpu;
    // A measured 0.0 must stay distinct from no reading, so equality has to look at whether the
    // optional is filled as well as at its value.
    measured.deviceUtilization = 0.0;
    EXPECT_NE(gpu, measured);
    EXPECT_EQ(gpu, GPUMetrics::empty());

    const ProcessSnapshot process {.pid = 42, .name = QStringLiteral("worker")};
    ProcessSnapshot withBundle = process;
    // A null QString inside the optional still makes it present, which must differ from the absent
    // identifier in process.
    withBundle.bundleIdentifier = QString();
    EXPECT_NE(process, withBundle);
    EXPECT_EQ(process.id(), 42);

    CPUMetrics later = CPUMetrics::empty();
    later.timestamp += 1s;
    EXPECT_NE(later, CPUMetrics::empty());

    CPUMetrics withCore = CPUMetrics::empty();
    // The two records differ only in one number, 10 against 11, two vectors deep, so the
    // comparison has to descend into tiers and cores.
    withCore.coreTiers.push_back({.id = 0, .cores = {{.id = 0, .usagePercent = 10}}});
    CPUMetrics otherCore = withCore;
    otherCore.coreTiers[0].cores[0].usagePercent = 11;
    EXPECT_NE(withCore, otherCore);
}

// Idle usage rests at 100 while total usage rests at 0, so the shares still add up. Readings that
// may be missing stay absent instead of zero, which keeps "unknown" apart from "measured as
// nothing".
TEST(EmptyRecordTest, PlaceholdersHoldTheRestingValues)
{
    const CPUMetrics& cpu = CPUMetrics::empty();
    EXPECT_EQ(cpu.idleUsage, 100);
    EXPECT_EQ(cpu.totalUsage, 0);
    EXPECT_TRUE(cpu.allCores.empty());

    EXPECT_EQ(MemoryMetrics::empty().pressureLevel, MemoryPressureLevel::normal);
    EXPECT_EQ(MemoryMetrics::empty().usedPercent(), 0);

    const ThermalMetrics& thermal = ThermalMetrics::empty();
    EXPECT_FALSE(thermal.primaryCelsius.has_value());
    EXPECT_EQ(thermal.thermalState, ThermalHealthState::nominal);

    // Platform-neutral fallback names on this system.
    EXPECT_EQ(GPUMetrics::empty().modelName, QStringLiteral("GPU"));
    EXPECT_FALSE(GPUMetrics::empty().deviceUtilization.has_value());
    EXPECT_EQ(NetworkMetrics::empty().activeInterface, QStringLiteral("--"));
    EXPECT_EQ(NetworkMetrics::empty().localIP, QStringLiteral("--"));

    EXPECT_FALSE(DiskMetrics::empty().rootVolume().has_value());

    const BatteryMetrics& battery = BatteryMetrics::empty();
    EXPECT_FALSE(battery.isPresent);
    EXPECT_FALSE(battery.timeRemainingMinutes.has_value());
}

// If empty() built a new record on each call, the second timestamp would be later than the first.
// Comparing the addresses also requires a reference to one shared object.
TEST(EmptyRecordTest, TimestampIsFixedAtFirstUse)
{
    const Timestamp first = CPUMetrics::empty().timestamp;
    // Let the clock move on, then read again.
    while (std::chrono::system_clock::now() <= first) { }
    EXPECT_EQ(CPUMetrics::empty().timestamp, first);
    EXPECT_EQ(&CPUMetrics::empty(), &CPUMetrics::empty());
}

// The same index stands for the same record type in both arrays, in the order readEmptyValues
// fills them. Untyped pointers let addresses of different record types share one array.
struct EmptyValues {
    std::array<const void*, 7> addresses {};
    std::array<Timestamp, 7> timestamps {};
};

EmptyValues readEmptyValues()
{
    EmptyValues v;
    // The record is taken by reference because a by-value parameter would yield the address of a
    // local copy and not that of the placeholder.
    const auto take = [&v](std::size_t i, const auto& record) {
        v.addresses[i] = &record;
        v.timestamps[i] = record.timestamp;
    };
    take(0, CPUMetrics::empty());
    take(1, MemoryMetrics::empty());
    take(2, ThermalMetrics::empty());
    take(3, GPUMetrics::empty());
    take(4, NetworkMetrics::empty());
    take(5, DiskMetrics::empty());
    take(6, BatteryMetrics::empty());
    return v;
}

// Two threads reach every placeholder for the first time together. Runs in a fresh process so
// that no earlier test has built them already.
[[noreturn]] void raceOnFirstUse()
{
    // Read before the threads start, and its counterpart after both joins, so a placeholder built
    // by either thread must carry a timestamp between the two.
    const Timestamp before = std::chrono::system_clock::now();
    // Neither thread passes the latch until both have arrived, which makes their first calls
    // overlap as closely as possible.
    std::latch start(2);
    // Each thread writes to its own element, so no lock is needed, and the joins make the results
    // visible here.
    EmptyValues seen[2];
    const auto worker = [&start](EmptyValues& out) {
        start.arrive_and_wait();
        out = readEmptyValues();
    };
    std::thread a(worker, std::ref(seen[0]));
    std::thread b(worker, std::ref(seen[1]));
    a.join();
    b.join();
    const Timestamp after = std::chrono::system_clock::now();

    bool sound = seen[0].addresses == seen[1].addresses && seen[0].timestamps == seen[1].timestamps;
    for (const Timestamp t : seen[0].timestamps)
        sound = sound && before <= t && t <= after;
    std::exit(sound ? 0 : 1);
}

TEST(EmptyRecordTest, ConcurrentFirstUseBuildsEachPlaceholderOnce)
{
    // The threadsafe style runs the test binary anew for the child, so the placeholders are
    // unbuilt there. A plain fork would inherit those that earlier tests had already built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(raceOnFirstUse(), ::testing::ExitedWithCode(0), "");
}

} // namespace
