/*
 * Checks the host facts in three ways: a classifier fed literal cpuinfo text, readings redirected
 * to injected sources or a fixture tree, and readings of the running machine. The last test
 * depends on the host, so apart from the process id it asserts bounds instead of exact values.
 */
#include "platform/linux/LinuxHostInfo.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// One row of the table; name becomes the suffix of the test's name, so it has to be unique and
// made of letters, digits or underscores.
struct AppleCase {
    const char* name;
    const char* cpuinfo;
    const char* machine;
    bool apple;
};

class LinuxHostInfoAppleTest : public testing::TestWithParam<AppleCase> { };

TEST_P(LinuxHostInfoAppleTest, TellsTheTruth)
{
    EXPECT_EQ(LinuxHostInfo::isAppleSiliconCpu(GetParam().cpuinfo, GetParam().machine), GetParam().apple);
}

// Implementer 0x61 counts only together with aarch64: the same line under x86_64 must give false.
INSTANTIATE_TEST_SUITE_P(Machines, LinuxHostInfoAppleTest,
    testing::Values(AppleCase {"AppleArm", "processor\t: 0\nCPU implementer\t: 0x61\nCPU part\t: 0x022\n",
                        "aarch64", true},
        AppleCase {
            "OtherArm", "processor\t: 0\nCPU implementer\t: 0x41\nCPU part\t: 0xd0b\n", "aarch64", false},
        AppleCase {"X86", "processor\t: 0\nvendor_id\t: GenuineIntel\n", "x86_64", false},
        AppleCase {"ImplementerOnAnotherArchitecture", "CPU implementer\t: 0x61\n", "x86_64", false},
        AppleCase {"NoImplementer", "processor\t: 0\n", "aarch64", false}),
    [](const testing::TestParamInfo<AppleCase>& p) { return std::string(p.param.name); });

TEST(LinuxHostInfoTest, TakesThermalStateAndPowerSavingFromTheirSources)
{
    LinuxHostInfo host;
    EXPECT_EQ(host.thermalStateRaw(), 0);
    EXPECT_FALSE(host.isLowPowerModeEnabled());

    host.setThermalStateSource([] { return int64_t {2}; });
    host.setLowPowerModeSource([] { return true; });
    EXPECT_EQ(host.thermalStateRaw(), 2);
    EXPECT_TRUE(host.isLowPowerModeEnabled());
}

TEST(LinuxHostInfoTest, CountsTheProcessorsOfItsTree)
{
    const std::string tree = testsupport::fixturePath(QStringLiteral("arm-board")).toStdString();
    // Both roots lie in the fixture, so the 6 does not depend on the machine running the test.
    const LinuxHostInfo host(LinuxRoots {.proc = tree + "/proc", .sys = tree + "/sys"});
    EXPECT_EQ(host.processorCount(), 6);
}

TEST(LinuxHostInfoTest, DescribesThisHost)
{
    LinuxHostInfo host;
    EXPECT_GE(host.processorCount(), 1);
    EXPECT_EQ(host.processIdentifier(), static_cast<int32_t>(getpid()));
    EXPECT_GT(host.physicalMemory(), 0u);
    EXPECT_GT(host.systemUptime(), 0.0);
}

} // namespace
