/*
 * Runs DiskCollector against a fake registry, fake volumes and a hand-moved clock, and checks the
 * two halves of a sample: byte rates and the volume list. A rate is the change in the byte sums
 * since the previous sample divided by the clock time between them, so the rate tests first take a
 * baseline, then change the disks, advance the clock and sample again. GoogleTest builds a new
 * fixture for each test, so no baseline passes from one test to the next. The volume tests need a
 * single sample, because the list does not depend on earlier readings.
 */
#include <gtest/gtest.h>

#include "FakeClock.h"
#include "FakeRegistry.h"
#include "FakeVolumes.h"
#include "collectors/DiskCollector.h"

namespace {

using Values = Volumes::ResourceValues;

// The two numbers are running totals, not amounts since the last sample, and sit one level down
// under "Statistics", where the collector looks for them.
PropertyDictionary disk(uint64_t read, uint64_t written)
{
    PropertyDictionary statistics;
    statistics.set(QStringLiteral("Bytes (Read)"), PropertyNumber::fromUInt(read));
    statistics.set(QStringLiteral("Bytes (Write)"), PropertyNumber::fromUInt(written));
    PropertyDictionary properties;
    properties.set(QStringLiteral("Statistics"), statistics);
    return properties;
}

// The figure for important usage is preferred when it is usable: (100, 120) reads as 100, (-5, 32)
// falls back to 32, and with neither present the volume counts as having 0 available.
Values capacity(int64_t total, std::optional<int64_t> important, std::optional<int64_t> available,
    std::optional<QString> name = std::nullopt)
{
    Values values;
    values.name = std::move(name);
    values.totalCapacity = total;
    values.availableCapacityForImportantUsage = important;
    values.availableCapacity = available;
    return values;
}

class DiskCollectorTest : public ::testing::Test {
protected:
    // The clock moves before the sample, so `seconds` is exactly the interval the collector
    // measures. The first call of a test passes 0, since there is no earlier sample to measure
    // from.
    DiskMetrics sampleAfter(double seconds, std::vector<std::optional<PropertyDictionary>> disks)
    {
        registry.services["IOBlockStorageDriver"] = std::move(disks);
        clock.advance(seconds);
        return collector.sample();
    }

    FakeRegistry registry;
    FakeVolumes volumes;
    FakeClock clock;
    // Declared after the three fakes because members are initialised in declaration order and the
    // collector is built from them.
    DiskCollector collector {registry, volumes, clock};
};

TEST_F(DiskCollectorTest, RatesAreSummedOverDisksAndStartAtZero)
{
    auto metrics = sampleAfter(0, {disk(1000, 2000), disk(500, 0)});
    EXPECT_EQ(metrics.readBytesPerSec, 0);
    EXPECT_EQ(metrics.writeBytesPerSec, 0);
    EXPECT_EQ(metrics.timestamp, clock.date);
    // Reads go from 1500 to 3700 in sum, 2200 bytes over 2 s; writes go from 2000 to 6000, 4000
    // bytes over 2 s.
    metrics = sampleAfter(2.0, {disk(3000, 2000), disk(700, 4000)});
    EXPECT_DOUBLE_EQ(metrics.readBytesPerSec, 1100);
    EXPECT_DOUBLE_EQ(metrics.writeBytesPerSec, 2000);
}

TEST_F(DiskCollectorTest, ATooShortIntervalGivesZeroAndIsNotCountedLater)
{
    sampleAfter(0, {disk(1000, 1000)});
    EXPECT_EQ(sampleAfter(0.05, {disk(9000, 9000)}).readBytesPerSec, 0);
    // The rejected sample still became the baseline: 9500 - 9000 is 500 bytes in 0.5 s. Measured
    // from the first sample it would have been 8500 bytes.
    const auto metrics = sampleAfter(0.5, {disk(9500, 9000)});
    EXPECT_DOUBLE_EQ(metrics.readBytesPerSec, 1000);
    EXPECT_EQ(metrics.writeBytesPerSec, 0);
}

TEST_F(DiskCollectorTest, ASumThatWentDownStopsOnlyItsDirection)
{
    sampleAfter(0, {disk(1000, 1000), disk(5000, 0)});
    // The second disk was removed.
    const auto metrics = sampleAfter(1.0, {disk(1200, 3000)});
    // The read sum fell from 6000 to 1200, while the write sum rose from 1000 to 3000 and is still
    // reported.
    EXPECT_EQ(metrics.readBytesPerSec, 0);
    EXPECT_DOUBLE_EQ(metrics.writeBytesPerSec, 2000);
    // No upper bound applies.
    EXPECT_DOUBLE_EQ(
        sampleAfter(1.0, {disk(1200 + 50'000'000'000ULL, 3000)}).readBytesPerSec, 50'000'000'000.0);
}

TEST_F(DiskCollectorTest, UnreadableServicesAddNothing)
{
    PropertyDictionary noStatistics;
    noStatistics.set(QStringLiteral("Statistics"), QStringLiteral("not a dictionary"));
    // A boolean and a numeric text are not taken as numbers, so neither 1 nor 12 enters the sums.
    PropertyDictionary wrongTypes;
    wrongTypes.set(QStringLiteral("Statistics"),
        PropertyDictionary()
            .set(QStringLiteral("Bytes (Read)"), true)
            .set(QStringLiteral("Bytes (Write)"), QStringLiteral("12")));
    // The two counters are read independently: a missing read count does not discard the write
    // count beside it.
    PropertyDictionary writeOnly;
    writeOnly.set(QStringLiteral("Statistics"),
        PropertyDictionary().set(QStringLiteral("Bytes (Write)"), PropertyNumber::fromInt(0)));

    sampleAfter(0, {std::nullopt, noStatistics, wrongTypes, writeOnly, disk(100, 100)});
    PropertyDictionary writeOnlyLater;
    writeOnlyLater.set(QStringLiteral("Statistics"),
        PropertyDictionary().set(QStringLiteral("Bytes (Write)"), PropertyNumber::fromDouble(400.9)));
    // Reads rise from 100 to 300. Writes rise from 0 + 100 to 400 + 100, because the fraction of
    // 400.9 is cut off before summing.
    const auto metrics
        = sampleAfter(1.0, {std::nullopt, noStatistics, wrongTypes, writeOnlyLater, disk(300, 100)});
    EXPECT_DOUBLE_EQ(metrics.readBytesPerSec, 200);
    EXPECT_DOUBLE_EQ(metrics.writeBytesPerSec, 400);
}

TEST_F(DiskCollectorTest, AFailedLookupGivesZeroSumsThatAreNoBaseline)
{
    sampleAfter(0, {disk(1000, 1000)});
    // No value means the lookup failed, unlike an empty list, which is a valid answer from a
    // machine without disks.
    registry.services["IOBlockStorageDriver"] = std::nullopt;
    clock.advance(1.0);
    const auto metrics = collector.sample();
    EXPECT_EQ(metrics.readBytesPerSec, 0);
    // Counting from zero would report every byte since boot as read in one second.
    EXPECT_EQ(sampleAfter(1.0, {disk(900'000'000'000ULL, 1000)}).readBytesPerSec, 0);
    // The first good sample after the failure only set a new baseline; from here on differences
    // count again.
    EXPECT_DOUBLE_EQ(sampleAfter(1.0, {disk(900'000'000'300ULL, 1000)}).readBytesPerSec, 300);
}

TEST_F(DiskCollectorTest, AMachineWithoutDisksReadsZero)
{
    // An empty list is a successful lookup, so its zero sums are a real baseline and the 4096
    // bytes below are counted in full.
    sampleAfter(0, {});
    const auto metrics = sampleAfter(1.0, {});
    EXPECT_EQ(metrics.readBytesPerSec, 0);
    EXPECT_EQ(metrics.writeBytesPerSec, 0);
    // A disk that shows up later starts counting at its first sums.
    EXPECT_DOUBLE_EQ(sampleAfter(1.0, {disk(4096, 0)}).readBytesPerSec, 4096);
}

TEST_F(DiskCollectorTest, TheRootVolumeComesFirstThenTheMountedOnesInOrder)
{
    // The root is read by its path, apart from the mounted list. Of the ten mounted entries six
    // are dropped: the root again, the system's Data volume, the second "/home", the zero total,
    // the unreadable one and the one without a total.
    volumes.values[QStringLiteral("/")] = capacity(500, 100, 120);
    volumes.mounted = std::vector<Volumes::MountedVolume> {
        {QStringLiteral("/home"), capacity(900, std::nullopt, 300, QStringLiteral("Data"))},
        {QStringLiteral("/"), capacity(500, 100, 120)},
        {QStringLiteral("/System/Volumes/Data"), capacity(500, 100, 120)},
        {QStringLiteral("/media/alex/My Stick"), capacity(64, -5, 32)},
        {QStringLiteral("/home"), capacity(900, 300, 300)},
        {QStringLiteral("/mnt/empty"), capacity(0, 0, 0)},
        {QStringLiteral("/mnt/unreadable"), std::nullopt},
        {QStringLiteral("/mnt/no-total"), Values {}},
        {QStringLiteral("/mnt/none-available"), capacity(10, std::nullopt, std::nullopt, QString())},
        {QStringLiteral("/mnt/overfull"), capacity(10, std::nullopt, -4)},
    };
    const auto metrics = sampleAfter(0, {});

    // Without a label, or with an empty one, the name is the last part of the path, and a negative
    // amount available reads as 0.
    const std::vector<DiskVolumeInfo> expected {
        {QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/"), 500, 100, true},
        {QStringLiteral("/home"), QStringLiteral("Data"), QStringLiteral("/home"), 900, 300, false},
        {QStringLiteral("/media/alex/My Stick"), QStringLiteral("My Stick"),
            QStringLiteral("/media/alex/My Stick"), 64, 32, false},
        {QStringLiteral("/mnt/none-available"), QStringLiteral("none-available"),
            QStringLiteral("/mnt/none-available"), 10, 0, false},
        {QStringLiteral("/mnt/overfull"), QStringLiteral("overfull"), QStringLiteral("/mnt/overfull"), 10, 0,
            false},
    };
    EXPECT_EQ(metrics.volumes, expected);
}

TEST_F(DiskCollectorTest, TheRootVolumeTakesItsLabel)
{
    volumes.values[QStringLiteral("/")] = capacity(500, 100, 120, QStringLiteral("system"));
    const auto metrics = sampleAfter(0, {});
    ASSERT_EQ(metrics.volumes.size(), 1u);
    EXPECT_EQ(metrics.volumes[0].name, QStringLiteral("system"));
    EXPECT_TRUE(metrics.volumes[0].isRoot);
}

// Only the displayed name is changed. The mount path keeps its control character, since an altered
// path would no longer name the same directory.
TEST_F(DiskCollectorTest, NamesShowTheirBidiControlsAsReplacementCharacters)
{
    volumes.values[QStringLiteral("/")] = capacity(500, 100, 120, QStringLiteral("sys\u202Etem"));
    volumes.values[QStringLiteral("/media/\u2067usb")] = capacity(64, 10, 12);
    volumes.mounted = std::vector<Volumes::MountedVolume> {
        {QStringLiteral("/media/\u2067usb"), volumes.values[QStringLiteral("/media/\u2067usb")]}};
    const auto metrics = sampleAfter(0, {});
    ASSERT_EQ(metrics.volumes.size(), 2u);
    EXPECT_EQ(metrics.volumes[0].name, QStringLiteral("sys\uFFFDtem"));
    EXPECT_EQ(metrics.volumes[1].name, QStringLiteral("\uFFFDusb"));
    EXPECT_EQ(metrics.volumes[1].mountPath, QStringLiteral("/media/\u2067usb"));
}

TEST_F(DiskCollectorTest, AnUnreadableRootIsLeftOutAndNothingElseIsRoot)
{
    // Four unusable roots: no values, no total, a total of zero and a negative total. The mounted
    // list also holds a "/" with good numbers, which must not stand in for the root.
    const std::optional<Values> roots[] = {std::nullopt, Values {}, capacity(0, 0, 0), capacity(-1, 0, 0)};
    for (const auto& root : roots) {
        FakeVolumes fake;
        fake.values[QStringLiteral("/")] = root;
        fake.mounted = std::vector<Volumes::MountedVolume> {
            {QStringLiteral("/"), capacity(500, 100, 120)}, {QStringLiteral("/data"), capacity(7, 1, 1)}};
        DiskCollector fresh(registry, fake, clock);
        const auto metrics = fresh.sample();
        ASSERT_EQ(metrics.volumes.size(), 1u);
        EXPECT_EQ(metrics.volumes[0].mountPath, QStringLiteral("/data"));
        EXPECT_FALSE(metrics.volumes[0].isRoot);
    }
}

TEST_F(DiskCollectorTest, AVolumeListThatCannotBeObtainedLeavesTheRootAlone)
{
    volumes.values[QStringLiteral("/")] = capacity(500, 100, 120);
    // The list fails as a whole, but the root comes from its own query and survives.
    volumes.mounted = std::nullopt;
    const auto metrics = sampleAfter(0, {});
    ASSERT_EQ(metrics.volumes.size(), 1u);
    EXPECT_TRUE(metrics.volumes[0].isRoot);
}

} // namespace
