/*
 * Runs LinuxMachHost over directory trees that stand for a Linux machine, either recorded fixtures
 * or scratch trees written by the test, and checks the Mach-style figures it makes from /proc and
 * /sys. A Backend joins the host to a meminfo reader with the same roots. Tests that rewrite a
 * file and ask the same Backend again check what it keeps between calls: the highest processor
 * counters seen, and which zram devices hold swap. The static parsers are also called directly on
 * text. Bad input has to end in a failed call, an empty optional or zeros, depending on the
 * method.
 */
#include "platform/linux/LinuxMachHost.h"

#include "ScratchTree.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Ticks = MachHost::ProcessorTicks;

// Builds the paths and touches no file, so a Backend can be set up before the test has written its
// tree.
LinuxRoots rootsAt(const std::string& base)
{
    return {.proc = base + "/proc", .sys = base + "/sys", .dev = base + "/dev", .run = base + "/run"};
}

LinuxRoots fixtureRoots(const char* tree)
{
    return rootsAt(testsupport::fixturePath(QString::fromLatin1(tree)).toStdString());
}

// A backend with its own /proc/meminfo reader over one tree.
struct Backend {
    explicit Backend(const LinuxRoots& roots)
        : meminfo(roots)
        , host(roots, meminfo)
    {
    }
    // The host's constructor takes the meminfo reader, and members are built in declaration order,
    // so meminfo has to stay declared above host.
    LinuxMeminfo meminfo;
    LinuxMachHost host;
};

// One recorded tree and the figures expected from it. The memory figures are in kB rather than
// pages, so that a row holds whatever page size the machine running the test has.
struct FixtureCase {
    const char* tree;
    std::size_t processors;
    Ticks firstProcessor; // user, system+irq+softirq, idle+iowait, nice
    std::array<double, 3> loads;
    // Page counts in kB as the mapping gives them: wired, compressor, external, internal.
    uint64_t wiredKb;
    uint64_t compressorKb;
    uint64_t externalKb;
    uint64_t internalKb;
};

class LinuxMachHostFixtureTest : public testing::TestWithParam<FixtureCase> { };

TEST_P(LinuxMachHostFixtureTest, MapsTheRecordedTree)
{
    const FixtureCase& c = GetParam();
    Backend backend(fixtureRoots(c.tree));

    std::vector<Ticks> ticks;
    ASSERT_TRUE(backend.host.processorLoad(ticks));
    // Has to stop the test on a mismatch, since front() on an empty vector is undefined.
    ASSERT_EQ(ticks.size(), c.processors);
    EXPECT_EQ(ticks.front(), c.firstProcessor);

    // Compared without a tolerance: a parsed 35.44 must be the same double as the literal 35.44 in
    // the table.
    EXPECT_EQ(backend.host.loadAverages(), c.loads);

    const int64_t page = backend.host.pageSize();
    ASSERT_GT(page, 0);
    // Rounds down, and the backend has to do the same. With 4096-byte pages 464764 kB are 116191
    // pages, and 1360870 kB, which would be 340217.5, are 340217.
    const auto pages = [page](uint64_t kb) { return kb * 1024 / static_cast<uint64_t>(page); };
    const auto vm = backend.host.vmStatistics64();
    ASSERT_TRUE(vm.has_value());
    EXPECT_EQ(vm->wireCount, pages(c.wiredKb));
    EXPECT_EQ(vm->compressorPageCount, pages(c.compressorKb));
    EXPECT_EQ(vm->externalPageCount, pages(c.externalKb));
    EXPECT_EQ(vm->internalPageCount, pages(c.internalKb));
    EXPECT_EQ(vm->purgeableCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(Trees, LinuxMachHostFixtureTest,
    testing::Values(
        // No swap; the idle zram device is not a swap device and does not count.
        FixtureCase {"vm", 8, {.user = 20936, .system = 7655, .idle = 80418, .nice = 0}, {35.44, 16.90, 6.91},
            464764, 0, 889624, 5408764},
        // zram swap: its mm_stat memory is compressed memory, not wired.
        FixtureCase {"laptop-hybrid", 16, {.user = 37611, .system = 14297, .idle = 534311, .nice = 582},
            {1.52, 1.20, 0.98}, 1360870, 278528, 7567890, 4691356},
        // A swap partition behind zswap: the pool is compressed memory.
        FixtureCase {"desktop", 16, {.user = 27412, .system = 15701, .idle = 590090, .nice = 93},
            {0.31, 0.42, 0.40}, 2007757, 204800, 12407308, 5802457}),
    [](const testing::TestParamInfo<FixtureCase>& p) {
        std::string name = p.param.tree;
        // GoogleTest allows no hyphen in a test name, so laptop-hybrid becomes laptophybrid.
        std::erase(name, '-');
        return name;
    });

// Writes /proc/stat three times for one Backend. A counter that steps back is reported at its old
// value until the file passes it again, so the difference between two readings cannot turn
// negative.
TEST(LinuxMachHostTest, HoldsEachCounterOfEachProcessorAtItsHighestValue)
{
    ScratchTree tree;
    Backend backend(rootsAt(tree.path()));
    std::vector<Ticks> ticks;

    tree.write(
        QStringLiteral("proc/stat"), "cpu0 100 10 50 1000 300 5 5 7 0 0\ncpu1 200 0 60 2000 0 0 0 0 0 0\n");
    ASSERT_TRUE(backend.host.processorLoad(ticks));
    // The columns are user, nice, system, idle, iowait, irq, softirq and steal. System is 50 + 5 +
    // 5 = 60 and idle is 1000 + 300 = 1300; the 7 in the steal column goes into none of the four.
    EXPECT_EQ(ticks[0], (Ticks {.user = 100, .system = 60, .idle = 1300, .nice = 10}));

    // iowait drops by 200 while idle grows by 50: the sum went back, so it stays where it was.
    // cpu1's user counter steps back as well.
    tree.write(
        QStringLiteral("proc/stat"), "cpu0 110 10 50 1050 100 5 5 7 0 0\ncpu1 190 0 60 2100 0 0 0 0 0 0\n");
    ASSERT_TRUE(backend.host.processorLoad(ticks));
    // Idle is now 1050 + 100 = 1150, below 1300, so 1300 stays. Holding the two columns apart
    // would give 1050 + 300 = 1350 instead.
    EXPECT_EQ(ticks[0], (Ticks {.user = 110, .system = 60, .idle = 1300, .nice = 10}));
    EXPECT_EQ(ticks[1], (Ticks {.user = 200, .system = 60, .idle = 2100, .nice = 0}));

    tree.write(
        QStringLiteral("proc/stat"), "cpu0 120 10 50 1400 100 5 5 7 0 0\ncpu1 230 0 60 2200 0 0 0 0 0 0\n");
    ASSERT_TRUE(backend.host.processorLoad(ticks));
    // 1400 + 100 = 1500 is above the held 1300, so the counter moves again, and to the plain sum:
    // nothing is added for the earlier step back.
    EXPECT_EQ(ticks[0].idle, 1500u);
    EXPECT_EQ(ticks[1].user, 230u);
}

// The history belongs to the processor number and not to the position in the result, because rows
// move up when a processor in the middle goes offline.
TEST(LinuxMachHostTest, KeepsEachProcessorsHistoryWhenAnotherGoesOffline)
{
    ScratchTree tree;
    Backend backend(rootsAt(tree.path()));
    std::vector<Ticks> ticks;

    tree.write(QStringLiteral("proc/stat"),
        "cpu  0 0 0 0\ncpu0 10 0 10 100\ncpu1 20 0 20 200\ncpu2 30 0 30 300\ncpu3 40 0 40 400\nintr 1 2 3\n");
    ASSERT_TRUE(backend.host.processorLoad(ticks));
    EXPECT_EQ(ticks.size(), 4u);

    // cpu2 goes offline: the rows shift, but cpu3 is still compared with cpu3.
    tree.write(
        QStringLiteral("proc/stat"), "cpu  0 0 0 0\ncpu0 11 0 10 100\ncpu1 21 0 20 200\ncpu3 39 0 41 401\n");
    ASSERT_TRUE(backend.host.processorLoad(ticks));
    ASSERT_EQ(ticks.size(), 3u);
    // Third in the list is now cpu3. Its user counter fell from 40 to 39 and is held at 40;
    // compared by position with cpu2's old 30 it would have come out as 39.
    EXPECT_EQ(ticks[2], (Ticks {.user = 40, .system = 41, .idle = 401, .nice = 0}));

    // cpu2 comes back with an idle count below what it had before.
    tree.write(QStringLiteral("proc/stat"),
        "cpu  0 0 0 0\ncpu0 12 0 10 100\ncpu1 22 0 20 200\ncpu2 31 0 30 250\ncpu3 41 0 41 402\n");
    ASSERT_TRUE(backend.host.processorLoad(ticks));
    ASSERT_EQ(ticks.size(), 4u);
    // 250 is below the 300 that cpu2 had before, so 300 is reported: its history outlives a
    // reading in which it was missing.
    EXPECT_EQ(ticks[2], (Ticks {.user = 31, .system = 30, .idle = 300, .nice = 0}));
}

TEST(LinuxMachHostTest, ReadsRowsOfOldKernelsWithOnlyFourCounters)
{
    std::vector<LinuxMachHost::ProcessorRow> rows;
    // The first row adds up the whole machine and has no number, so it yields no ProcessorRow.
    // Without iowait, irq and softirq columns, idle and system are the bare counters.
    ASSERT_TRUE(LinuxMachHost::parseProcessorRows("cpu 2 0 2 8\ncpu0 1 0 1 4\ncpu1 1 0 1 4\n", rows));
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (LinuxMachHost::ProcessorRow {1, {.user = 1, .system = 1, .idle = 4, .nice = 0}}));
}

struct BadStatCase {
    const char* name;
    std::string text;
};

class LinuxMachHostBadStatTest : public testing::TestWithParam<BadStatCase> { };

TEST_P(LinuxMachHostBadStatTest, FailsAndLeavesNoTicks)
{
    ScratchTree tree;
    tree.write(QStringLiteral("proc/stat"), GetParam().text);
    Backend backend(rootsAt(tree.path()));
    // Starts with two entries to show that a failed call clears the vector, rather than leaving
    // ticks that a caller could mistake for a new reading.
    std::vector<Ticks> ticks {Ticks {}, Ticks {}};
    EXPECT_FALSE(backend.host.processorLoad(ticks));
    EXPECT_TRUE(ticks.empty());
}

// One bad row fails the whole file. 18446744073709551616 is 2^64, one more than 64 bits hold; in
// SumTooLarge each counter fits, but system plus irq plus softirq overflows. Binary states its
// length of 14 because a plain literal would end at the NUL. Truncated has two counters in its
// cpu0 row where four are needed. Oversized begins with a good row, yet its 9 MiB are refused
// rather than cut.
INSTANTIATE_TEST_SUITE_P(Inputs, LinuxMachHostBadStatTest,
    testing::Values(BadStatCase {"Empty", ""},
        BadStatCase {"OnlyTheMachineWideRow", "cpu  1 2 3 4 5 6 7 8 9 10\nintr 5\n"},
        BadStatCase {"Truncated", "cpu  1 2 3 4\ncpu0 12 3"}, BadStatCase {"Garbage", "cpu0 a b c d\n"},
        BadStatCase {"Binary", std::string("cpu0 1\0 2 3 4\n", 14)},
        BadStatCase {"NegativeCounter", "cpu0 1 -2 3 4\n"},
        BadStatCase {"CounterTooLarge", "cpu0 18446744073709551616 0 0 0\n"},
        BadStatCase {"SumTooLarge", "cpu0 1 1 18446744073709551615 1 1 1 1\n"},
        BadStatCase {"NumbersNotRising", "cpu1 1 1 1 1\ncpu0 1 1 1 1\n"},
        BadStatCase {"ProcessorNumberOutOfRange", "cpu4000000000 1 1 1 1\n"},
        BadStatCase {"NoProcessorNumber", "cpux 1 1 1 1\n"},
        BadStatCase {"Oversized", "cpu0 1 2 3 4\n" + std::string(9 * 1024 * 1024, '7')}),
    [](const testing::TestParamInfo<BadStatCase>& p) { return std::string(p.param.name); });

TEST(LinuxMachHostTest, FailsWithoutTheFiles)
{
    ScratchTree tree;
    Backend backend(rootsAt(tree.path()));
    std::vector<Ticks> ticks;
    EXPECT_FALSE(backend.host.processorLoad(ticks));
    EXPECT_FALSE(backend.host.vmStatistics64().has_value());
    // Load averages have no failure value, so a missing file reads as three zeros.
    EXPECT_EQ(backend.host.loadAverages(), (std::array<double, 3> {}));
}

struct BadMeminfoCase {
    const char* name;
    std::string text;
};

class LinuxMeminfoBadInputTest : public testing::TestWithParam<BadMeminfoCase> { };

TEST_P(LinuxMeminfoBadInputTest, GivesNoPageCounts)
{
    ScratchTree tree;
    tree.write(QStringLiteral("proc/meminfo"), GetParam().text);
    Backend backend(rootsAt(tree.path()));
    EXPECT_FALSE(backend.host.vmStatistics64().has_value());
}

// These fields are enough for page counts; KReclaimable may be missing. Several bad-input cases
// spoil this text in one place, so that the fault alone explains the refusal.
const std::string completeMeminfo = "MemTotal: 1000 kB\nMemFree: 100 kB\nActive(anon): 100 kB\n"
                                    "Inactive(anon): 100 kB\nActive(file): 100 kB\nInactive(file): 100 kB\n";

// A bad line fails the file even when a good line for the same field follows, as with MemTotal in
// GarbageValue, and even for a field that may be missing, as in NoUnit. Truncated keeps 16
// characters from the start of Active(file), which leaves "Active(file): 10" without its unit.
// 18014398509481984 kB is 2^54, so the value in bytes would be 2^64.
INSTANTIATE_TEST_SUITE_P(Inputs, LinuxMeminfoBadInputTest,
    testing::Values(BadMeminfoCase {"Empty", ""},
        BadMeminfoCase {"Truncated", completeMeminfo.substr(0, completeMeminfo.find("Active(file)") + 16)},
        BadMeminfoCase {"MissingField", "MemTotal: 1000 kB\nMemFree: 100 kB\n"},
        BadMeminfoCase {"GarbageValue", "MemTotal: lots kB\n" + completeMeminfo},
        BadMeminfoCase {"NoUnit", "KReclaimable: 5\n" + completeMeminfo},
        BadMeminfoCase {"NegativeValue", "MemFree: -100 kB\n" + completeMeminfo},
        BadMeminfoCase {"BytesOverflow", "MemTotal: 18014398509481984 kB\n" + completeMeminfo},
        BadMeminfoCase {"Oversized", completeMeminfo + std::string(128 * 1024, 'x')}),
    [](const testing::TestParamInfo<BadMeminfoCase>& p) { return std::string(p.param.name); });

// Free, anonymous, file and reclaimable memory add up to 2100 kB here, more than the total of 1000
// kB. An unsigned subtraction would wrap to a huge page count where 0 is wanted.
TEST(LinuxMachHostTest, WiredMemoryNeverGoesBelowZero)
{
    ScratchTree tree;
    tree.write(QStringLiteral("proc/meminfo"),
        "MemTotal: 1000 kB\nMemFree: 900 kB\nActive(anon): 400 kB\nInactive(anon): 0 kB\n"
        "Active(file): 400 kB\nInactive(file): 0 kB\nKReclaimable: 400 kB\n");
    Backend backend(rootsAt(tree.path()));
    const auto vm = backend.host.vmStatistics64();
    ASSERT_TRUE(vm.has_value());
    EXPECT_EQ(vm->wireCount, 0u);
}

// One Backend lives through the whole sequence, so a device list remembered from an earlier call
// must be renewed when swap changes.
TEST(LinuxMachHostTest, FollowsZramSwapDevicesAsTheyComeAndGo)
{
    ScratchTree tree;
    tree.write(QStringLiteral("proc/meminfo"), completeMeminfo + "SwapTotal: 8192 kB\nSwapFree: 8192 kB\n");
    tree.write(QStringLiteral("proc/swaps"),
        "Filename Type Size Used Priority\n/dev/zram0 partition 4096 0 100\n/dev/zram1 partition 4096 0 "
        "100\n");
    tree.write(QStringLiteral("sys/block/zram0/mm_stat"), "8192 4096 8192 0 8192 0 0 0 0\n");
    // zram2 has statistics from the start but is not in /proc/swaps, so its memory must stay out
    // of the first count.
    tree.write(QStringLiteral("sys/block/zram2/mm_stat"), "65536 16384 16384 0 16384 0 0 0 0\n");
    Backend backend(rootsAt(tree.path()));
    const uint64_t page = static_cast<uint64_t>(backend.host.pageSize());

    // zram1 has no statistics: only zram0 counts.
    auto vm = backend.host.vmStatistics64();
    ASSERT_TRUE(vm.has_value());
    // The third column of mm_stat, the total memory in use, is the expected figure. For zram0 the
    // second column would give 4096 bytes, and for zram2 below the first would give 65536. With
    // 4096-byte pages the right answers are 2 and 4 pages.
    EXPECT_EQ(vm->compressorPageCount, 8192 / page);

    // swapoff: nothing is compressed any more.
    tree.write(QStringLiteral("proc/meminfo"), completeMeminfo + "SwapTotal: 0 kB\nSwapFree: 0 kB\n");
    vm = backend.host.vmStatistics64();
    ASSERT_TRUE(vm.has_value());
    EXPECT_EQ(vm->compressorPageCount, 0u);

    // swapon of another device.
    tree.write(QStringLiteral("proc/meminfo"), completeMeminfo + "SwapTotal: 4096 kB\nSwapFree: 4096 kB\n");
    tree.write(
        QStringLiteral("proc/swaps"), "Filename Type Size Used Priority\n/dev/zram2 partition 4096 0 100\n");
    vm = backend.host.vmStatistics64();
    ASSERT_TRUE(vm.has_value());
    EXPECT_EQ(vm->compressorPageCount, 16384 / page);
}

// A device counts when its name is zram followed by a number, which zramx is not. The order of the
// file is kept and the /dev/ prefix is removed.
TEST(LinuxMachHostTest, ListsOnlyZramSwapDevices)
{
    std::vector<std::string> names;
    LinuxMachHost::parseZramSwapDevices("Filename Type Size Used Priority\n"
                                        "/dev/zram0 partition 1 0 100\n"
                                        "/dev/nvme0n1p3 partition 1 0 -2\n"
                                        "/swapfile file 1 0 -3\n"
                                        "/dev/zramx partition 1 0 5\n"
                                        "/dev/zram12 partition 1 0 5\n",
        names);
    EXPECT_EQ(names, (std::vector<std::string> {"zram0", "zram12"}));
}

struct LoadCase {
    const char* name;
    const char* text;
    std::array<double, 3> loads;
};

class LinuxMachHostLoadTest : public testing::TestWithParam<LoadCase> { };

TEST_P(LinuxMachHostLoadTest, KeepsUnreadableSlotsAtZero)
{
    EXPECT_EQ(LinuxMachHost::parseLoadAverages(GetParam().text), GetParam().loads);
}

// Each slot stands alone: in Garbage the bad first word leaves the 0.7 in second place. A slot
// must be a number to its end, so 1,5 gives 0 and not 1. Words such as nan and inf are refused
// although common number parsers accept them.
INSTANTIATE_TEST_SUITE_P(Inputs, LinuxMachHostLoadTest,
    testing::Values(LoadCase {"Complete", "0.50 1.25 2.00 1/100 42\n", {0.5, 1.25, 2.0}},
        LoadCase {"Truncated", "0.50", {0.5, 0, 0}}, LoadCase {"Empty", "", {0, 0, 0}},
        LoadCase {"NotFiniteOrNegative", "nan inf -1", {0, 0, 0}},
        LoadCase {"Garbage", "x 0.7 1,5", {0, 0.7, 0}}),
    [](const testing::TestParamInfo<LoadCase>& p) { return std::string(p.param.name); });

} // namespace
