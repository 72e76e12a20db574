/*
 * Sets up a fake 16 GiB host and checks how MemoryCollector turns page counts, swap usage and the
 * kernel's pressure level into a MemoryMetrics record. The fixture's constructor supplies a
 * readable starting state, and each test changes the inputs it is about. The collector is built
 * after those changes, so the results do not depend on whether it reads an input at construction
 * or when sampling.
 */
#include "collectors/MemoryCollector.h"

#include "FakeClock.h"
#include "FakeHostInfo.h"
#include "FakeMachHost.h"
#include "FakeSysctl.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t GiB = 1ULL << 30;
constexpr uint64_t page = 16384;

// Rounds down, but whole GiB amounts divide evenly: 1 GiB is 65536 pages.
uint64_t pages(uint64_t bytes)
{
    return bytes / page;
}

class MemoryCollectorTest : public testing::Test {
protected:
    // The pressure level is not set here, so a test that does not set it runs with a level that
    // cannot be read.
    MemoryCollectorTest()
    {
        machHost.page = static_cast<int64_t>(page);
        sysctl.setUInt64("hw.memsize", 16 * GiB);
        machHost.vm = MachHost::VmStatistics {.wireCount = pages(2 * GiB),
            .purgeableCount = 0,
            .compressorPageCount = pages(1 * GiB),
            .externalPageCount = pages(3 * GiB),
            .internalPageCount = pages(4 * GiB)};
        sysctl.setSwapUsage(4 * GiB, 3 * GiB, 1 * GiB);
    }

    MemoryCollector makeCollector() { return MemoryCollector(machHost, sysctl, hostInfo, clock); }

    FakeMachHost machHost;
    FakeSysctl sysctl;
    FakeHostInfo hostInfo;
    FakeClock clock;
};

TEST_F(MemoryCollectorTest, FillsTheReading)
{
    sysctl.setInt32("kern.memorystatus_vm_pressure_level", 1);
    const MemoryMetrics metrics = makeCollector().sample();
    EXPECT_EQ(metrics.timestamp, clock.date);
    EXPECT_EQ(metrics.totalBytes, 16 * GiB);
    EXPECT_EQ(metrics.appBytes, 4 * GiB);
    EXPECT_EQ(metrics.wiredBytes, 2 * GiB);
    EXPECT_EQ(metrics.compressedBytes, 1 * GiB);
    EXPECT_EQ(metrics.cachedBytes, 3 * GiB);
    // Used is application, wired and compressed memory, 4 + 2 + 1 GiB. Cached memory is not part
    // of it, so 16 - 7 = 9 GiB count as free.
    EXPECT_EQ(metrics.usedBytes, 7 * GiB);
    EXPECT_EQ(metrics.freeBytes, 9 * GiB);
    EXPECT_EQ(metrics.swapUsedBytes, 1 * GiB);
    EXPECT_EQ(metrics.swapTotalBytes, 4 * GiB);
    EXPECT_EQ(metrics.pressureLevel, MemoryPressureLevel::normal);
}

struct PressureCase {
    const char* name;
    std::optional<int32_t> raw; // nothing: the level cannot be read
    uint64_t wiredAndCompressed;
    MemoryPressureLevel level;
    double percent;
};

class MemoryCollectorPressureTest : public MemoryCollectorTest,
                                    public testing::WithParamInterface<PressureCase> { };

// For 3 GiB wired and compressed the base is 2.1875 + 21.5625 = 23.75; for 14 GiB it is 102.8125.
// The level then sets the limits: normal is held to at most 65, warning to 68 through 86, critical
// to 88 through 100. Raw levels up to 1 are normal, 2 and 3 warning, 4 and above critical.
TEST_P(MemoryCollectorPressureTest, BoundsThePercentageByLevel)
{
    const PressureCase& c = GetParam();
    if (c.raw)
        sysctl.setInt32("kern.memorystatus_vm_pressure_level", *c.raw);
    // The compressor keeps its 1 GiB from the constructor, so the wired pages get the rest. A case
    // below 1 GiB would wrap this unsigned subtraction.
    machHost.vm->wireCount = pages(c.wiredAndCompressed) - pages(1 * GiB);
    const MemoryMetrics metrics = makeCollector().sample();
    EXPECT_EQ(metrics.pressureLevel, c.level);
    EXPECT_DOUBLE_EQ(metrics.pressurePercent, c.percent);
}

// 16 GiB in all, 1 GiB of swap in use: base = 35/16 + (wired + compressed)/16 × 115.
INSTANTIATE_TEST_SUITE_P(Levels, MemoryCollectorPressureTest,
    testing::Values(PressureCase {"Normal", 1, 3 * GiB, MemoryPressureLevel::normal, 23.75},
        PressureCase {"Warning", 2, 3 * GiB, MemoryPressureLevel::warning, 68},
        PressureCase {"Critical", 4, 3 * GiB, MemoryPressureLevel::critical, 88},
        PressureCase {"NormalAtFullBase", 1, 14 * GiB, MemoryPressureLevel::normal, 65},
        PressureCase {"WarningAtFullBase", 2, 14 * GiB, MemoryPressureLevel::warning, 86},
        PressureCase {"CriticalAtFullBase", 4, 14 * GiB, MemoryPressureLevel::critical, 100},
        PressureCase {"ZeroIsNormal", 0, 3 * GiB, MemoryPressureLevel::normal, 23.75},
        PressureCase {"NegativeIsNormal", -7, 3 * GiB, MemoryPressureLevel::normal, 23.75},
        PressureCase {"ThreeIsWarning", 3, 3 * GiB, MemoryPressureLevel::warning, 68},
        PressureCase {"FiveIsCritical", 5, 3 * GiB, MemoryPressureLevel::critical, 88},
        PressureCase {"UnreadableIsNormal", std::nullopt, 3 * GiB, MemoryPressureLevel::normal, 23.75}),
    [](const testing::TestParamInfo<PressureCase>& p) { return std::string(p.param.name); });

TEST_F(MemoryCollectorTest, PurgeablePagesCountAsCachedNotAsApplications)
{
    // The 1 GiB moves from one side to the other: 4 - 1 for applications, 3 + 1 for the cache.
    machHost.vm->purgeableCount = pages(1 * GiB);
    MemoryMetrics metrics = makeCollector().sample();
    EXPECT_EQ(metrics.appBytes, 3 * GiB);
    EXPECT_EQ(metrics.cachedBytes, 4 * GiB);

    // More purgeable than internal pages: the difference stops at 0 instead of wrapping to a huge
    // unsigned value.
    machHost.vm->purgeableCount = pages(5 * GiB);
    metrics = makeCollector().sample();
    EXPECT_EQ(metrics.appBytes, 0u);
}

TEST_F(MemoryCollectorTest, UsedMemoryNeverExceedsTheTotal)
{
    // 15 + 2 + 1 = 18 GiB, more than the machine has.
    machHost.vm->internalPageCount = pages(15 * GiB);
    MemoryMetrics metrics = makeCollector().sample();
    EXPECT_EQ(metrics.usedBytes, 16 * GiB);
    EXPECT_EQ(metrics.freeBytes, 0u);

    // Counts so large that their sum would wrap round.
    machHost.vm->internalPageCount = UINT64_MAX / page;
    // Each count times the page size still fits in 64 bits, just below 2^64; adding them is what
    // overflows.
    machHost.vm->wireCount = UINT64_MAX / page;
    metrics = makeCollector().sample();
    EXPECT_EQ(metrics.usedBytes, 16 * GiB);
    EXPECT_EQ(metrics.freeBytes, 0u);
}

TEST_F(MemoryCollectorTest, UnreadablePageCountsGiveTheEmptyReading)
{
    // The total and the swap usage are still readable, yet without page counts nothing of them is
    // reported.
    machHost.vm.reset();
    clock.advance(60);
    const MemoryMetrics metrics = makeCollector().sample();
    EXPECT_EQ(metrics, MemoryMetrics::empty());
}

TEST_F(MemoryCollectorTest, UnreadableSwapCountsAsNone)
{
    sysctl.remove("vm.swapusage");
    const MemoryMetrics metrics = makeCollector().sample();
    EXPECT_EQ(metrics.swapUsedBytes, 0u);
    EXPECT_EQ(metrics.swapTotalBytes, 0u);
    // Just the wired and compressed share, 3/16 × 115; the 35/16 for swap is gone.
    EXPECT_DOUBLE_EQ(metrics.pressurePercent, 345.0 / 16);
}

TEST_F(MemoryCollectorTest, FallsBackForPageSizeAndTotal)
{
    // A page size of 0 is unusable and is replaced by 16384; the missing total is taken from the
    // host information.
    machHost.page = 0;
    sysctl.remove("hw.memsize");
    hostInfo.memory = 8 * GiB;
    const MemoryCollector collector = makeCollector();
    EXPECT_EQ(collector.pageSize(), 16384u);
    EXPECT_EQ(collector.totalMemoryBytes(), 8 * GiB);
}

TEST_F(MemoryCollectorTest, NoTotalNoPressureBase)
{
    // Both sources of the total give 0, so the base cannot be divided by it and counts as 0. The
    // warning level still lifts the percentage to its lower limit, 68.
    sysctl.setUInt64("hw.memsize", 0);
    hostInfo.memory = 0;
    sysctl.setInt32("kern.memorystatus_vm_pressure_level", 2);
    const MemoryMetrics metrics = makeCollector().sample();
    EXPECT_EQ(metrics.usedBytes, 0u);
    EXPECT_DOUBLE_EQ(metrics.pressurePercent, 68);
}

} // namespace
