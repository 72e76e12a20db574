// Cost of one battery and one GPU reading on the real Linux backends, pointed at the recorded
// trees (this machine has neither a battery nor a GPU), and of reading their files alone for scale.
#include "collectors/BatteryCollector.h"
#include "collectors/GPUCollector.h"
#include "platform/linux/LinuxClock.h"
#include "platform/linux/LinuxGpuAccelerators.h"
#include "platform/linux/LinuxPowerSupplies.h"
#include "platform/linux/LinuxRegistry.h"

#include <benchmark/benchmark.h>

#include <array>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times whole battery and GPU samples over recorded sysfs trees, and beside them bare preads of
// files from those trees. A reading benchmark builds its backend on a fixture root, registers the
// backend's reader in a LinuxRegistry under a service class name, and gives that registry to a
// collector. One untimed sample then checks the tree before the loop repeats the call. The raw
// benchmarks open their files once and only reread them inside the loop.
LinuxRoots fixture(const char* name)
{
    // Only the sys root is redirected; the other roots keep the defaults of LinuxRoots. The macro
    // has to be a string literal, because "/" is joined to it at compile time.
    return LinuxRoots {.sys = std::string(MIREVAL_FIXTURES_DIR "/") + name + "/sys"};
}

void batteryReading(benchmark::State& state, const char* tree)
{
    LinuxClock clock;
    LinuxPowerSupplies supplies(fixture(tree), clock);
    LinuxRegistry registry;
    // Registered before the first sample, so that the check below already goes through the
    // recorded supplies.
    registry.addServiceClass("AppleSmartBattery", supplies.smartBatteryReader());
    BatteryCollector collector(supplies, registry, clock);
    // The desktop tree is expected to lack a battery, so absence is an error only for the other
    // trees. After SkipWithError the timed loop runs zero rounds. The string_view makes this a
    // comparison of text; two const char pointers would compare addresses.
    if (!collector.sample().isPresent && std::string_view(tree) != "desktop")
        state.SkipWithError("no battery in the recorded tree");
    for (auto _ : state)
        benchmark::DoNotOptimize(collector.sample());
}
BENCHMARK_CAPTURE(batteryReading, chargeCountedLaptop, "laptop-hybrid");
BENCHMARK_CAPTURE(batteryReading, twoEnergyCountedBatteries, "laptop-energy");
BENCHMARK_CAPTURE(batteryReading, desktopWithoutBattery, "desktop");

void gpuReading(benchmark::State& state, const char* tree)
{
    LinuxClock clock;
    LinuxGpuAccelerators gpus(fixture(tree), clock);
    LinuxRegistry registry;
    registry.addServiceClass("IOAccelerator", gpus.serviceReader());
    GPUCollector collector(registry, clock);
    // The reverse of the battery check: only the desktop tree must report utilisation, and the
    // laptop's card is timed with or without it.
    if (!collector.sample().deviceUtilization && std::string_view(tree) == "desktop")
        state.SkipWithError("no utilisation in the recorded tree");
    for (auto _ : state)
        benchmark::DoNotOptimize(collector.sample());
}
BENCHMARK_CAPTURE(gpuReading, twoAmdCardsOneAsleep, "desktop");
BENCHMARK_CAPTURE(gpuReading, intelCard, "laptop-hybrid");

// The bare reads of the files a reading needs, on kept descriptors into a fixed buffer.
void rawRead(benchmark::State& state, std::vector<std::string> paths)
{
    std::vector<int> fds;
    for (const std::string& path : paths)
        fds.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::array<char, 4096> buffer {};
    for (auto _ : state) {
        // Reading at offset 0 leaves the file position alone, so each round starts at the
        // beginning without a seek. At most 4096 bytes of a file are taken.
        for (int fd : fds)
            benchmark::DoNotOptimize(::pread(fd, buffer.data(), buffer.size(), 0));
    }
    for (int fd : fds)
        ::close(fd);
}

// Neither argument carries a slash at its ends: "desktop" and "class/drm/card0/device/uevent"
// become <fixtures>/desktop/sys/class/drm/card0/device/uevent.
std::string in(const char* tree, const char* path)
{
    return std::string(MIREVAL_FIXTURES_DIR "/") + tree + "/sys/" + path;
}

// One iteration reads all five files, so the reported time is their sum.
BENCHMARK_CAPTURE(rawRead, laptopUevents,
    std::vector<std::string> {in("laptop-hybrid", "class/power_supply/AC/uevent"),
        in("laptop-hybrid", "class/power_supply/BAT0/uevent"),
        in("laptop-hybrid", "class/power_supply/hid-aa:bb:cc:dd:ee:ff-battery/uevent"),
        in("laptop-hybrid", "class/power_supply/ucsi-source-psy-USBC000:001/uevent"),
        in("laptop-hybrid", "class/power_supply/ucsi-source-psy-USBC000:002/uevent")});
// Nine reads per iteration: six for card0 and three for card1, which has no busy or memory file in
// the list.
BENCHMARK_CAPTURE(rawRead, desktopCardFiles,
    std::vector<std::string> {in("desktop", "class/drm/card0/device/uevent"),
        in("desktop", "class/drm/card0/device/product_name"),
        in("desktop", "class/drm/card0/device/power/runtime_status"),
        in("desktop", "class/drm/card0/device/gpu_busy_percent"),
        in("desktop", "class/drm/card0/device/mem_info_vram_used"),
        in("desktop", "class/drm/card0/device/mem_info_gtt_used"),
        in("desktop", "class/drm/card1/device/uevent"), in("desktop", "class/drm/card1/device/product_name"),
        in("desktop", "class/drm/card1/device/power/runtime_status")});

} // namespace

BENCHMARK_MAIN();
