// Cost of one processor and one memory reading on the real Linux backends, and of reading
// their kernel files alone for scale.
#include "collectors/CPUCollector.h"
#include "collectors/MemoryCollector.h"
#include "platform/linux/LinuxClock.h"
#include "platform/linux/LinuxHostInfo.h"
#include "platform/linux/LinuxMachHost.h"
#include "platform/linux/LinuxMeminfo.h"
#include "platform/linux/LinuxSysctl.h"

#include <benchmark/benchmark.h>

#include <array>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Times full processor and memory samples, and plain preads of kernel files to set beside them.
// Each reading benchmark creates its own set of backends, passes four of them to a collector and
// calls sample in the loop. The raw benchmarks bypass backends and collectors, so they leave out
// whatever those add to the reads.
struct LinuxBackends {
    // Members are initialised in this order: roots and meminfo must stay above the backends that
    // take them.
    LinuxRoots roots;
    LinuxMeminfo meminfo {roots};
    LinuxMachHost machHost {roots, meminfo};
    LinuxSysctl sysctl {roots, meminfo};
    LinuxHostInfo hostInfo {roots};
    LinuxClock clock;
};

void processorReading(benchmark::State& state)
{
    LinuxBackends backends;
    CPUCollector collector(backends.machHost, backends.sysctl, backends.hostInfo, backends.clock);
    // Taken outside the timing, so that each timed sample has an earlier one to follow.
    collector.sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(collector.sample());
}
BENCHMARK(processorReading);

void memoryReading(benchmark::State& state)
{
    LinuxBackends backends;
    MemoryCollector collector(backends.machHost, backends.sysctl, backends.hostInfo, backends.clock);
    for (auto _ : state)
        benchmark::DoNotOptimize(collector.sample());
}
BENCHMARK(memoryReading);

// The bare reads, on kept descriptors into a fixed buffer: the floor under the readings.
void rawRead(benchmark::State& state, std::initializer_list<const char*> paths)
{
    std::vector<int> fds;
    for (const char* path : paths)
        fds.push_back(open(path, O_RDONLY | O_CLOEXEC));
    // Static storage keeps 64 KiB off the stack; a longer file would be cut at that size.
    static std::array<char, 64 * 1024> buffer;
    for (auto _ : state) {
        for (const int fd : fds)
            benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), 0));
    }
    for (const int fd : fds)
        close(fd);
}
BENCHMARK_CAPTURE(rawRead, procStat, {"/proc/stat"});
BENCHMARK_CAPTURE(rawRead, meminfo, {"/proc/meminfo"});
// The braced list passes through the macro's variadic arguments, commas included. One iteration
// reads both files.
BENCHMARK_CAPTURE(rawRead, procStatAndMeminfo, {"/proc/stat", "/proc/meminfo"});
BENCHMARK_CAPTURE(rawRead, processorSources, {"/proc/stat", "/proc/loadavg"});
BENCHMARK_CAPTURE(rawRead, memorySources, {"/proc/meminfo", "/proc/pressure/memory"});

} // namespace

BENCHMARK_MAIN();
