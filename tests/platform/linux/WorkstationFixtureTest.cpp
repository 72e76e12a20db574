// The recorded machine under tests/fixtures/workstation, which the program, its tools and the
// dashboard benchmark run on through MIREVAL_ROOTS: every family has something to show.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "collectors/BatteryCollector.h"
#include "collectors/CPUCollector.h"
#include "collectors/DiskCollector.h"
#include "collectors/GPUCollector.h"
#include "collectors/ProcessCollector.h"
#include "collectors/ThermalCollector.h"
#include "platform/linux/LinuxPlatform.h"

#include <set>

namespace {

// The collectors all read through one LinuxPlatform set on the recorded tree. The exact counts
// below belong to that recording, so a change to the fixture may have to change them too.
TEST(WorkstationFixture, FillsEveryDashboardCard)
{
    const std::string base = testsupport::fixturePath(QStringLiteral("workstation")).toStdString();
    // The last argument replaces a value already set, so the caller's environment does not decide
    // which tree is read.
    ASSERT_EQ(::setenv("MIREVAL_ROOTS", base.c_str(), 1), 0);
    // The variable is set just for this call and removed right after, so that later tests in the
    // process do not find it.
    const LinuxRoots roots = LinuxRoots::fromEnvironment();
    ::unsetenv("MIREVAL_ROOTS");
    EXPECT_EQ(roots.sys, base + "/sys");
    LinuxPlatform p(roots);

    CPUCollector cpu(p.machHost(), p.sysctl(), p.hostInfo(), p.clock());
    cpu.sample();
    // Only this second sample is checked; the result of the one before it is dropped.
    const CPUMetrics processor = cpu.sample();
    ASSERT_EQ(processor.coreTiers.size(), 2U);
    // The two tiers must hold 16 cores between them; how they are split is left open.
    EXPECT_EQ(processor.coreTiers[0].cores.size() + processor.coreTiers[1].cores.size(), 16U);

    ThermalCollector thermalCollector(p.registry(), p.hidThermal(), p.hostInfo(), p.clock());
    const ThermalMetrics thermal = thermalCollector.sample();
    EXPECT_EQ(thermal.sensors.size(), 19U);
    EXPECT_EQ(thermal.fans.size(), 2U);
    // A set keeps each category once, so its size is the number of different ones among the
    // sensors.
    std::set<SensorCategory> groups;
    for (const TemperatureSensor& sensor : thermal.sensors)
        groups.insert(sensor.category);
    EXPECT_GE(groups.size(), 3U);

    GPUCollector gpuCollector(p.registry(), p.clock());
    const GPUMetrics gpu = gpuCollector.sample();
    // For the GPU the presence of the values is checked, not their amounts.
    EXPECT_TRUE(gpu.deviceUtilization.has_value());
    EXPECT_TRUE(gpu.inUseMemoryBytes.has_value());

    DiskCollector diskCollector(p.registry(), p.volumes(), p.clock());
    EXPECT_EQ(diskCollector.sample().volumes.size(), 5U);

    BatteryCollector batteryCollector(p.powerSources(), p.registry(), p.clock());
    EXPECT_TRUE(batteryCollector.sample().isPresent);

    ProcessCollector processes(p.processTable(), p.workspace(), p.hostInfo(), p.clock());
    EXPECT_FALSE(processes.sampleTopProcesses(5).topMemory.empty());
}

} // namespace
