// Cost of a thermal reading after the one-time key scan, on the real Linux backends pointed at
// the recorded laptop tree (a build machine has no hwmon chips or thermal zones of its own).
#include "collectors/ThermalCollector.h"
#include "platform/linux/EmulatedSmc.h"
#include "platform/linux/LinuxClock.h"
#include "platform/linux/LinuxHidThermal.h"
#include "platform/linux/LinuxHostInfo.h"
#include "platform/linux/LinuxRegistry.h"
#include "platform/linux/LinuxThermalState.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

LinuxRoots laptopRoots()
{
    LinuxRoots roots;
    roots.sys = MIREVAL_FIXTURES_DIR "/laptop-hybrid/sys";
    return roots;
}

struct LinuxBackends {
    explicit LinuxBackends(bool withController, bool withState = true)
    {
        if (withController)
            registry.addUserClient(
                "AppleSMC", [this]() -> std::unique_ptr<UserClient> { return EmulatedSmc::open(roots); });
        if (withState)
            hostInfo.setThermalStateSource([this] { return thermalState.read(); });
    }

    LinuxRoots roots = laptopRoots();
    LinuxRegistry registry;
    LinuxHidThermal hid {roots};
    LinuxThermalState thermalState {roots};
    LinuxHostInfo hostInfo {roots};
    LinuxClock clock;
};

// Seconds per unit of `count` in the report.
benchmark::Counter perUnit(double count)
{
    return benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The usual case: the controller has processor sensors, so only its cached keys are read (one
// exchange per temperature key, two per fan key) and the thermal state.
void thermalReading(benchmark::State& state)
{
    LinuxBackends backends(true);
    ThermalCollector collector(backends.registry, backends.hid, backends.hostInfo, backends.clock);
    const ThermalMetrics first = collector.sample(); // runs the scan
    const double keys = static_cast<double>(first.sensors.size() + 3 * first.fans.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(collector.sample());
    state.counters["sensors"] = static_cast<double>(first.sensors.size());
    state.counters["fans"] = static_cast<double>(first.fans.size());
    state.counters["perKey"] = perUnit(keys);
}
BENCHMARK(thermalReading)->Unit(benchmark::kMicrosecond);

// The same without the thermal state: the controller's keys alone.
void controllerKeys(benchmark::State& state)
{
    LinuxBackends backends(true, false);
    ThermalCollector collector(backends.registry, backends.hid, backends.hostInfo, backends.clock);
    const ThermalMetrics first = collector.sample();
    const double keys = static_cast<double>(first.sensors.size() + 3 * first.fans.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(collector.sample());
    state.counters["perKey"] = perUnit(keys);
}
BENCHMARK(controllerKeys)->Unit(benchmark::kMicrosecond);

// Without a controller every reading goes to the thermal zones.
void thermalReadingFromZones(benchmark::State& state)
{
    LinuxBackends backends(false);
    ThermalCollector collector(backends.registry, backends.hid, backends.hostInfo, backends.clock);
    const ThermalMetrics first = collector.sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(collector.sample());
    state.counters["zones"] = static_cast<double>(first.sensors.size());
    state.counters["perZone"] = perUnit(static_cast<double>(first.sensors.size()));
}
BENCHMARK(thermalReadingFromZones)->Unit(benchmark::kMicrosecond);

void thermalState(benchmark::State& state)
{
    const LinuxThermalState thermal(laptopRoots());
    for (auto _ : state)
        benchmark::DoNotOptimize(thermal.read());
}
BENCHMARK(thermalState)->Unit(benchmark::kMicrosecond);

// The one-time work: building the key table and the scan with its walk.
void firstReadingWithScan(benchmark::State& state)
{
    LinuxBackends backends(true);
    for (auto _ : state) {
        ThermalCollector collector(backends.registry, backends.hid, backends.hostInfo, backends.clock);
        benchmark::DoNotOptimize(collector.sample());
    }
}
BENCHMARK(firstReadingWithScan)->Unit(benchmark::kMicrosecond);

// The floor: opening, reading and closing one attribute file.
void rawAttributeRead(benchmark::State& state)
{
    const std::string path = laptopRoots().sys + "/devices/platform/coretemp.0/hwmon/hwmon4/temp2_input";
    char buffer[64];
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(read(fd, buffer, sizeof buffer));
        close(fd);
    }
}
BENCHMARK(rawAttributeRead)->Unit(benchmark::kMicrosecond);

// The floor on a kept descriptor: one read from offset 0.
void rawKeptRead(benchmark::State& state)
{
    const std::string path = laptopRoots().sys + "/devices/platform/coretemp.0/hwmon/hwmon4/temp2_input";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[64];
    for (auto _ : state)
        benchmark::DoNotOptimize(pread(fd, buffer, sizeof buffer, 0));
    close(fd);
}
BENCHMARK(rawKeptRead)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
