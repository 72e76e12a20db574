/*
 * Scripts fake processor counters, sysctl values and host facts, and checks what CPUCollector
 * derives from them. Usage tests take two or more samples, since a share is the gain of a counter
 * between readings and the first reading has nothing to compare with. Tier tests call
 * buildCoreTiers directly with made-up cores and a profile, and probe tests read the hardware
 * profile through the same fakes, including the fallbacks for missing values. The last tests pin
 * down how raw sysctl bytes become text and numbers, on which the probing relies.
 */
#include "collectors/CPUCollector.h"

#include "FakeClock.h"
#include "FakeHostInfo.h"
#include "FakeMachHost.h"
#include "FakeSysctl.h"

#include <gtest/gtest.h>

namespace {

using Ticks = MachHost::ProcessorTicks;

// Counters are running totals, so the 100 user and system ticks don't mean load by themselves.
// Raising `idle` between two samples moves the idle counter alone.
std::vector<Ticks> idleCores(std::size_t count, uint64_t idle = 1000)
{
    return std::vector<Ticks>(count, Ticks {.user = 100, .system = 100, .idle = idle, .nice = 0});
}

// A hybrid profile as the kernel of a machine with eight cores reports it.
void scriptTwoLevels(FakeSysctl& sysctl)
{
    // The count tells how many numbered levels there are, starting at 0. The two levels add up to
    // eight cores, which a test must match with eight processors if it wants two tiers.
    sysctl.setInt32("hw.nperflevels", 2);
    sysctl.setText("hw.perflevel0.name", "Performance");
    sysctl.setInt32("hw.perflevel0.logicalcpu", 4);
    sysctl.setText("hw.perflevel1.name", "Efficiency");
    sysctl.setInt32("hw.perflevel1.logicalcpu", 4);
}

class CPUCollectorTest : public testing::Test {
protected:
    // Builds a new collector without any earlier reading, so the first sample() on it is a
    // baseline. Tests script their fakes before calling this and alter them between samples.
    CPUCollector makeCollector() { return CPUCollector(machHost, sysctl, hostInfo, clock); }

    FakeMachHost machHost;
    FakeSysctl sysctl;
    FakeHostInfo hostInfo;
    FakeClock clock;
};

// Without a previous reading the collector must not turn the totals into usage: 200 busy ticks of
// 1200 would otherwise show as about 17 percent.
TEST_F(CPUCollectorTest, FirstReadingShowsEveryCoreIdle)
{
    scriptTwoLevels(sysctl);
    // Eight cores match the 4 + 4 of the scripted levels; with another count the cores would be
    // put into a single tier.
    machHost.ticks = idleCores(8);
    machHost.loads = {1.5, 1.25, 1.0};
    CPUCollector collector = makeCollector();

    const CPUMetrics metrics = collector.sample();
    // Stops the test if the count is wrong, before the cores are looked at.
    ASSERT_EQ(metrics.allCores.size(), 8u);
    // The whole struct is compared, so the shares must be zero too. The entries of allCores keep
    // tier index 0 even though there are two tiers; the index of a tier is found on the cores
    // listed inside it.
    for (const CoreUsage& core : metrics.allCores)
        EXPECT_EQ(core, (CoreUsage {.id = core.id, .tierIndex = 0}));
    EXPECT_EQ(metrics.totalUsage, 0);
    // No measurement counts as fully idle, so that idle and total still add up to 100.
    EXPECT_EQ(metrics.idleUsage, 100);
    ASSERT_EQ(metrics.coreTiers.size(), 2u);
    for (const CoreTierUsage& tier : metrics.coreTiers)
        EXPECT_EQ(tier.averagePercent, 0);
    EXPECT_EQ(metrics.loadAverage1m, 1.5);
    EXPECT_EQ(metrics.loadAverage5m, 1.25);
    EXPECT_EQ(metrics.loadAverage15m, 1.0);
    EXPECT_EQ(metrics.timestamp, clock.date);
    EXPECT_EQ(metrics.uptimeSeconds, hostInfo.uptime);
}

// Two equal readings give a total gain of 0, which must not be used as a divisor; the core shows
// as idle instead.
TEST_F(CPUCollectorTest, CountersThatDidNotMoveShowIdle)
{
    machHost.ticks = idleCores(2);
    CPUCollector collector = makeCollector();
    collector.sample();
    const CPUMetrics metrics = collector.sample();
    EXPECT_EQ(metrics.allCores[0].usagePercent, 0);
    EXPECT_EQ(metrics.totalUsage, 0);
    EXPECT_EQ(metrics.idleUsage, 100);
}

TEST_F(CPUCollectorTest, SharesOfOneCoreAndOfTheWholeMachine)
{
    // Core 1 starts with all counters at zero, which is still a valid baseline.
    machHost.ticks = std::vector<Ticks> {{.user = 100, .system = 100, .idle = 100, .nice = 100},
        {.user = 0, .system = 0, .idle = 0, .nice = 0}};
    CPUCollector collector = makeCollector();
    collector.sample();

    // Core 0: user 30, nice 10, system 20, idle 40. Core 1: idle 100.
    machHost.ticks = std::vector<Ticks> {{.user = 130, .system = 120, .idle = 140, .nice = 110},
        {.user = 0, .system = 0, .idle = 100, .nice = 0}};
    const CPUMetrics metrics = collector.sample();
    // Nice time counts as user time: the gains add up to 100 ticks, of which 30 + 10 are user.
    EXPECT_DOUBLE_EQ(metrics.allCores[0].userPercent, 40);
    EXPECT_DOUBLE_EQ(metrics.allCores[0].systemPercent, 20);
    EXPECT_DOUBLE_EQ(metrics.allCores[0].usagePercent, 60);
    EXPECT_EQ(metrics.allCores[1].usagePercent, 0);
    // Machine-wide shares are taken over the summed gains of both cores, 200 ticks: 40 of them
    // user, 20 system and 140 idle, hence 20, 10 and 70 percent.
    EXPECT_DOUBLE_EQ(metrics.userUsage, 20);
    EXPECT_DOUBLE_EQ(metrics.systemUsage, 10);
    EXPECT_DOUBLE_EQ(metrics.idleUsage, 70);
    EXPECT_DOUBLE_EQ(metrics.totalUsage, 30);
}

// A counter that steps back gains nothing for that reading, instead of a difference near
// 2^64 that would hand its state the whole share.
TEST_F(CPUCollectorTest, CounterThatWentBackGainsNothing)
{
    machHost.ticks = std::vector<Ticks> {{.user = 1000, .system = 500, .idle = 5000, .nice = 0}};
    CPUCollector collector = makeCollector();
    collector.sample();

    // User gains 30 and idle 70, while system falls from 500 to 480 and counts as 0. The sum is
    // thus 100 and the shares can be read off directly.
    machHost.ticks = std::vector<Ticks> {{.user = 1030, .system = 480, .idle = 5070, .nice = 0}};
    CPUMetrics metrics = collector.sample();
    EXPECT_DOUBLE_EQ(metrics.allCores[0].userPercent, 30);
    EXPECT_DOUBLE_EQ(metrics.allCores[0].systemPercent, 0);
    EXPECT_DOUBLE_EQ(metrics.idleUsage, 70);
    EXPECT_DOUBLE_EQ(metrics.totalUsage, 30);

    // The next reading compares with the lower value and is normal.
    machHost.ticks = std::vector<Ticks> {{.user = 1040, .system = 490, .idle = 5150, .nice = 0}};
    metrics = collector.sample();
    // Gains of 10, 10 and 80 since the previous reading. Measured against the older 500, the
    // system counter at 490 would still seem to have gone back and would show 0.
    EXPECT_DOUBLE_EQ(metrics.allCores[0].userPercent, 10);
    EXPECT_DOUBLE_EQ(metrics.allCores[0].systemPercent, 10);
}

// A failed read must still give usable metrics, with empty core and tier lists and an idle
// machine, and the collector must recover with the next good read.
TEST_F(CPUCollectorTest, FailedReadGivesNoCoresAndResetsTheBaseline)
{
    machHost.ticks = idleCores(2);
    CPUCollector collector = makeCollector();
    collector.sample();

    // An empty optional makes the fake's next processor read fail.
    machHost.ticks.reset();
    CPUMetrics metrics = collector.sample();
    EXPECT_TRUE(metrics.allCores.empty());
    EXPECT_TRUE(metrics.coreTiers.empty());
    EXPECT_EQ(metrics.idleUsage, 100);
    EXPECT_EQ(metrics.userUsage, 0);
    EXPECT_EQ(metrics.systemUsage, 0);
    EXPECT_EQ(metrics.totalUsage, 0);

    // Both cores are back at once; only their idle counter is higher than before the failure, so
    // they show no usage.
    machHost.ticks = idleCores(2, 2000);
    metrics = collector.sample();
    ASSERT_EQ(metrics.allCores.size(), 2u);
    EXPECT_EQ(metrics.idleUsage, 100);
    EXPECT_EQ(metrics.allCores[0].usagePercent, 0);
}

// Readings with different numbers of processors can't be paired core by core, so the new one is
// treated like a first reading.
TEST_F(CPUCollectorTest, ChangedProcessorCountGivesZeros)
{
    machHost.ticks = idleCores(4);
    CPUCollector collector = makeCollector();
    collector.sample();

    // User and system are 800 ticks higher than before and idle is the same, so comparing the
    // first three cores anyway would show them fully busy.
    machHost.ticks = std::vector<Ticks>(3, Ticks {.user = 900, .system = 900, .idle = 1000, .nice = 0});
    const CPUMetrics metrics = collector.sample();
    ASSERT_EQ(metrics.allCores.size(), 3u);
    for (const CoreUsage& core : metrics.allCores)
        EXPECT_EQ(core.usagePercent, 0);
    EXPECT_EQ(metrics.idleUsage, 100);
}

// Makes one core per usage value, with its position as the id and the other fields at their
// defaults.
std::vector<CoreUsage> coresAt(const std::vector<double>& usage)
{
    std::vector<CoreUsage> cores;
    for (std::size_t i = 0; i < usage.size(); ++i)
        cores.push_back({.id = static_cast<int64_t>(i), .usagePercent = usage[i]});
    return cores;
}

// Uses one text for both the raw and the displayed name, as the tier tests check only what is
// displayed.
HardwareProfile::CoreTierInfo tier(int64_t id, const char* displayName, int64_t cores)
{
    return {.id = id,
        .rawName = QString::fromUtf8(displayName),
        .displayName = QString::fromUtf8(displayName),
        .coreCount = cores};
}

// The performance tier comes first in the result but holds cores 4 to 7, and the efficiency tier
// gets cores 0 to 3. Usage rises with the id, so a wrong split changes the averages.
TEST(CPUCollectorTiersTest, PerformanceTierTakesTheHighestCores)
{
    HardwareProfile profile;
    profile.perfTiers = {tier(0, "性能核 (P-Cores)", 4), tier(1, "能效核 (E-Cores)", 4)};
    const auto tiers = CPUCollector::buildCoreTiers(coresAt({10, 20, 30, 40, 50, 60, 70, 80}), profile);

    ASSERT_EQ(tiers.size(), 2u);
    EXPECT_EQ(tiers[0].id, 0);
    EXPECT_EQ(tiers[0].name, QStringLiteral("性能核 (P-Cores) × 4"));
    // The mean of 50, 60, 70 and 80; the other tier's 10 to 40 give 25.
    EXPECT_DOUBLE_EQ(tiers[0].averagePercent, 65);
    ASSERT_EQ(tiers[0].cores.size(), 4u);
    EXPECT_EQ(tiers[0].cores.front().id, 4);
    // Cores inside a tier carry that tier's index, 0 here and 1 in the second tier.
    EXPECT_EQ(tiers[0].cores.front().tierIndex, 0);
    EXPECT_EQ(tiers[1].name, QStringLiteral("能效核 (E-Cores) × 4"));
    EXPECT_DOUBLE_EQ(tiers[1].averagePercent, 25);
    EXPECT_EQ(tiers[1].cores.front().id, 0);
    EXPECT_EQ(tiers[1].cores.back().id, 3);
    EXPECT_EQ(tiers[1].cores.back().tierIndex, 1);
}

// Profiles that can't be used to split eight cores: no levels, a single level, or counts of 4 + 3
// that make 7.
struct SingleTierCase {
    // Becomes part of the generated test's name, where GoogleTest allows no spaces or punctuation.
    const char* name;
    std::vector<HardwareProfile::CoreTierInfo> tiers;
};

class CPUCollectorSingleTierTest : public testing::TestWithParam<SingleTierCase> { };

TEST_P(CPUCollectorSingleTierTest, GroupsAllCoresTogether)
{
    HardwareProfile profile;
    profile.perfTiers = GetParam().tiers;
    const auto cores = coresAt({10, 20, 30, 40, 50, 60, 70, 80});
    const auto tiers = CPUCollector::buildCoreTiers(cores, profile);
    ASSERT_EQ(tiers.size(), 1u);
    EXPECT_EQ(tiers[0].id, 0);
    // The generic name is used even when the profile has one named level, and no core count is
    // added to it.
    EXPECT_EQ(tiers[0].name, QStringLiteral("处理器核心"));
    // The eight values add up to 360, and 360 / 8 is 45.
    EXPECT_DOUBLE_EQ(tiers[0].averagePercent, 45);
    EXPECT_EQ(tiers[0].cores, cores);
}

INSTANTIATE_TEST_SUITE_P(Profiles, CPUCollectorSingleTierTest,
    testing::Values(SingleTierCase {"NoLevels", {}}, SingleTierCase {"OneLevel", {tier(0, "Performance", 8)}},
        SingleTierCase {"CountsDoNotAddUp", {tier(0, "Performance", 4), tier(1, "Efficiency", 3)}}),
    [](const testing::TestParamInfo<SingleTierCase>& p) { return std::string(p.param.name); });

TEST(CPUCollectorTiersTest, NoCoresNoTiers)
{
    HardwareProfile profile;
    profile.perfTiers = {tier(0, "P", 4), tier(1, "E", 4)};
    // No cores means no tiers at all, not one empty tier, for which there would be no average.
    EXPECT_TRUE(CPUCollector::buildCoreTiers({}, profile).empty());
}

TEST_F(CPUCollectorTest, ProbesTheMachine)
{
    sysctl.setText("machdep.cpu.brand_string", "12th Gen Intel(R) Core(TM) i7-1260P\u200F");
    sysctl.setText("hw.model", "NoteBook 14 G9");
    sysctl.setInt32("hw.ncpu", 16);
    // 16 GiB. The ULL suffix matters, since 16 << 30 doesn't fit a 32-bit int.
    sysctl.setUInt64("hw.memsize", 16ULL << 30);
    scriptTwoLevels(sysctl);
    hostInfo.appleSilicon = false;

    const HardwareProfile profile = makeCollector().hardwareProfile();
    EXPECT_EQ(profile.chipName, QStringLiteral("12th Gen Intel(R) Core(TM) i7-1260P\uFFFD"));
    EXPECT_EQ(profile.modelIdentifier, QStringLiteral("NoteBook 14 G9"));
    // Taken from "hw.ncpu" and not from the levels, which add up to just 8 here.
    EXPECT_EQ(profile.totalCores, 16);
    EXPECT_EQ(profile.totalMemoryBytes, 16ULL << 30);
    EXPECT_FALSE(profile.isAppleSilicon);
    ASSERT_EQ(profile.perfTiers.size(), 2u);
    // The raw name stays as the system gave it, while the displayed one is translated.
    EXPECT_EQ(profile.perfTiers[0],
        (HardwareProfile::CoreTierInfo {.id = 0,
            .rawName = QStringLiteral("Performance"),
            .displayName = QStringLiteral("性能核 (P-Cores)"),
            .coreCount = 4}));
    EXPECT_EQ(profile.perfTiers[1].displayName, QStringLiteral("能效核 (E-Cores)"));
}

TEST_F(CPUCollectorTest, ProbeFallsBackWhereNothingCanBeRead)
{
    // With no sysctl value set, cores and memory must come from the host information, and the
    // names from fixed texts.
    hostInfo.processors = 6;
    hostInfo.memory = 8ULL << 30;
    hostInfo.appleSilicon = true;
    const HardwareProfile profile = makeCollector().hardwareProfile();
    EXPECT_EQ(profile.chipName, QStringLiteral("CPU"));
    EXPECT_EQ(profile.modelIdentifier, QStringLiteral("PC"));
    EXPECT_EQ(profile.totalCores, 6);
    EXPECT_EQ(profile.totalMemoryBytes, 8ULL << 30);
    // An unreadable level count gives no tiers, which later leads to a single group of all cores.
    EXPECT_TRUE(profile.perfTiers.empty());
    EXPECT_TRUE(profile.isAppleSilicon);
}

// The core count is at least 1 whichever source it comes from.
TEST_F(CPUCollectorTest, NoProcessorsReportedCountsAsOne)
{
    sysctl.setInt32("hw.ncpu", 0);
    EXPECT_EQ(makeCollector().hardwareProfile().totalCores, 1);
    // With the key gone the host's processor count is used, and its -3 is raised to 1 as well.
    sysctl.remove("hw.ncpu");
    hostInfo.processors = -3;
    EXPECT_EQ(makeCollector().hardwareProfile().totalCores, 1);
}

struct LevelNameCase {
    const char* name;
    // An empty optional leaves the key unset, which differs from a name that is an empty text.
    std::optional<std::string> raw; // nothing: the name cannot be read
    const char* shown;
};

class CPUCollectorLevelNameTest : public testing::TestWithParam<LevelNameCase> { };

// Level 0 is fixed and valid in each case, so the name under test belongs to level 1 and the
// fallback text shows that index.
TEST_P(CPUCollectorLevelNameTest, ShowsTheLevelName)
{
    FakeSysctl sysctl;
    FakeHostInfo hostInfo;
    sysctl.setInt32("hw.nperflevels", 2);
    sysctl.setText("hw.perflevel0.name", "Performance");
    sysctl.setInt32("hw.perflevel0.logicalcpu", 4);
    if (GetParam().raw)
        sysctl.setText("hw.perflevel1.name", *GetParam().raw);
    sysctl.setInt32("hw.perflevel1.logicalcpu", 4);
    const HardwareProfile profile = CPUCollector::probeHardwareProfile(sysctl, hostInfo);
    ASSERT_EQ(profile.perfTiers.size(), 2u);
    EXPECT_EQ(profile.perfTiers[1].displayName, QString::fromUtf8(GetParam().shown));
}

// Known names match regardless of case but only as a whole, so "Performance+" is shown as it
// stands, like the unknown "Balanced". A name that can't be read becomes "Tier" and the level's
// index.
INSTANTIATE_TEST_SUITE_P(Names, CPUCollectorLevelNameTest,
    testing::Values(LevelNameCase {"Super", "SuPeR", "超级核 (Super)"},
        LevelNameCase {"PerformanceInCapitals", "PERFORMANCE", "性能核 (P-Cores)"},
        LevelNameCase {"Efficiency", "efficiency", "能效核 (E-Cores)"},
        LevelNameCase {"Other", "Balanced", "Balanced"},
        LevelNameCase {"OnlyTheWholeWordCounts", "Performance+", "Performance+"},
        LevelNameCase {"Unreadable", std::nullopt, "Tier 1"}),
    [](const testing::TestParamInfo<LevelNameCase>& p) { return std::string(p.param.name); });

TEST_F(CPUCollectorTest, LevelWithoutCoresIsLeftOutAndOthersKeepTheirIndex)
{
    sysctl.setInt32("hw.nperflevels", 3);
    sysctl.setText("hw.perflevel0.name", "Performance");
    sysctl.setInt32("hw.perflevel0.logicalcpu", 0);
    sysctl.setText("hw.perflevel1.name", "Efficiency");
    sysctl.setInt32("hw.perflevel1.logicalcpu", 4);
    // This level has a name but no core count, and is left out just like level 0 with its count of
    // 0.
    sysctl.setText("hw.perflevel2.name", "Other");
    const HardwareProfile profile = makeCollector().hardwareProfile();
    ASSERT_EQ(profile.perfTiers.size(), 1u);
    // The id is the level's number in the system, not its place in the list, so it stays 1
    // although the tier is now the first.
    EXPECT_EQ(profile.perfTiers[0].id, 1);
    EXPECT_EQ(profile.perfTiers[0].rawName, QStringLiteral("Efficiency"));
}

TEST(CPUCollectorSysctlTest, ReadsTextsUpToTheFirstNul)
{
    FakeSysctl sysctl;
    // The text has no terminator, so reading has to end at the length of the value.
    sysctl.setBytes("no.nul", {std::byte {'a'}, std::byte {'b'}});
    sysctl.setBytes("inner.nul", {std::byte {'a'}, std::byte {0}, std::byte {'b'}, std::byte {0}});
    sysctl.setBytes("leading.nul", {std::byte {0}, std::byte {'x'}});
    sysctl.setBytes("bad.utf8", {std::byte {'a'}, std::byte {0xFF}, std::byte {0}});
    sysctl.setBytes("empty", {});
    EXPECT_EQ(CPUCollector::sysctlString(sysctl, "no.nul"), QStringLiteral("ab"));
    EXPECT_EQ(CPUCollector::sysctlString(sysctl, "inner.nul"), QStringLiteral("a"));
    EXPECT_EQ(CPUCollector::sysctlString(sysctl, "leading.nul"), QString());
    // A leading NUL is a readable text of length zero, whereas a value without any bytes, like a
    // missing one, gives nothing.
    EXPECT_TRUE(CPUCollector::sysctlString(sysctl, "leading.nul").has_value());
    // The byte 0xFF can't occur in UTF-8, so it is replaced by U+FFFD and the rest of the text is
    // kept.
    EXPECT_EQ(CPUCollector::sysctlString(sysctl, "bad.utf8"), QStringLiteral("a\uFFFD"));
    EXPECT_FALSE(CPUCollector::sysctlString(sysctl, "empty").has_value());
    EXPECT_FALSE(CPUCollector::sysctlString(sysctl, "missing").has_value());
}

TEST(CPUCollectorSysctlTest, ReadsNumbersOfTheirExactWidth)
{
    FakeSysctl sysctl;
    sysctl.setInt32("four", -5);
    // Each byte is different, so a swapped or lost one would show in the result.
    sysctl.setUInt64("eight", 0x0102030405060708ULL);
    EXPECT_EQ(CPUCollector::sysctlInt32(sysctl, "four"), -5);
    EXPECT_EQ(CPUCollector::sysctlUInt64(sysctl, "eight"), 0x0102030405060708ULL);
    // An eight-byte value does not fit four bytes; a four-byte value fills the start of eight.
    EXPECT_FALSE(CPUCollector::sysctlInt32(sysctl, "eight").has_value());
    // The four bytes of -5 fill the low half on a little-endian machine and the upper half stays
    // zero. The result is therefore 4294967291, with no sign extension.
    EXPECT_EQ(CPUCollector::sysctlUInt64(sysctl, "four"), 0xFFFFFFFBULL);
    EXPECT_FALSE(CPUCollector::sysctlUInt64(sysctl, "missing").has_value());
}

} // namespace
