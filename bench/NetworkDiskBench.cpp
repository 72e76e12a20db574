// Cost of one network and one disk reading on the real Linux backends, with the pieces
// they are made of and the bare kernel calls for scale.
#include "collectors/DiskCollector.h"
#include "collectors/NetworkCollector.h"
#include "platform/linux/LinuxBlockStorage.h"
#include "platform/linux/LinuxClock.h"
#include "platform/linux/LinuxInterfaceList.h"
#include "platform/linux/LinuxLinkTable.h"
#include "platform/linux/LinuxMeminfo.h"
#include "platform/linux/LinuxNetwork.h"
#include "platform/linux/LinuxRegistry.h"
#include "platform/linux/LinuxSysctl.h"
#include "platform/linux/LinuxVolumes.h"

#include <benchmark/benchmark.h>

#include <array>
#include <fcntl.h>
#include <ifaddrs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Wired the way the composition root wires them.
struct LinuxBackends {
    // Members are built from top to bottom and several take earlier ones, so roots, meminfo and
    // links have to precede their users. Moving one below its user would pass on an object not yet
    // constructed.
    LinuxRoots roots;
    LinuxClock clock;
    LinuxMeminfo meminfo {roots};
    LinuxLinkTable links;
    LinuxInterfaceList interfaceList {links};
    // Interface-list requests are forwarded to the member above. The lambda keeps this, so the
    // struct must stay at one address for as long as sysctl is used.
    LinuxSysctl sysctl {roots, meminfo, [this](std::span<const int> mib, std::span<std::byte> buffer) {
                            return interfaceList.read(mib, buffer);
                        }};
    LinuxNetwork network {links, roots};
    LinuxBlockStorage blockStorage {roots};
    LinuxRegistry registry;
    LinuxVolumes volumes {roots};

    LinuxBackends()
    {
        // The collector reaches block storage only through the registry, under this class name.
        // The lambda calls services() anew whenever it is invoked.
        registry.addServiceClass("IOBlockStorageDriver", [this] { return blockStorage.services(); });
    }
};

void networkReading(benchmark::State& state)
{
    LinuxBackends backends;
    NetworkCollector collector(backends.network, backends.sysctl, backends.clock);
    // An untimed first sample, so that the timed ones each have a predecessor.
    collector.sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(collector.sample());
}
BENCHMARK(networkReading);

void diskReading(benchmark::State& state)
{
    LinuxBackends backends;
    DiskCollector collector(backends.registry, backends.volumes, backends.clock);
    collector.sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(collector.sample());
}
BENCHMARK(diskReading);

// The pieces: the interface list on a fresh dump of its own, the address list (which
// makes the dump the interface list then shares).
void interfaceList(benchmark::State& state)
{
    LinuxLinkTable links;
    LinuxInterfaceList list(links);
    std::array<std::byte, 64 * 1024> buffer {};
    for (auto _ : state) {
        // Called for its effect, not its result: it makes the new dump on which the two reads
        // below work.
        links.links();
        // An empty buffer first, then a real one, in the manner of sysctl's size query followed by
        // the fetch. Both calls are in the figure.
        benchmark::DoNotOptimize(list.read(Sysctl::interfaceListMib, {}));
        benchmark::DoNotOptimize(list.read(Sysctl::interfaceListMib, buffer));
    }
}
BENCHMARK(interfaceList);

void interfaceAddresses(benchmark::State& state)
{
    LinuxLinkTable links;
    LinuxNetwork network(links);
    // Declared outside the loop so that storage it has gained can serve later rounds.
    std::vector<Network::AddressEntry> entries;
    for (auto _ : state)
        benchmark::DoNotOptimize(network.interfaceAddresses(entries));
}
BENCHMARK(interfaceAddresses);

void blockStorage(benchmark::State& state)
{
    // Used directly, with neither registry nor collector, so the figure can be set against
    // diskReading.
    LinuxBlockStorage storage;
    for (auto _ : state)
        benchmark::DoNotOptimize(storage.services());
}
BENCHMARK(blockStorage);

void mountedVolumes(benchmark::State& state)
{
    LinuxVolumes volumes;
    for (auto _ : state) {
        // One round asks for the root volume's values and then lists the mounts; the time covers
        // both.
        benchmark::DoNotOptimize(volumes.resourceValues(QStringLiteral("/")));
        benchmark::DoNotOptimize(volumes.mountedVolumes());
    }
}
BENCHMARK(mountedVolumes);

// The bare kernel calls: /proc/net/dev, /proc/diskstats and one statvfs, getifaddrs.
void rawSources(benchmark::State& state)
{
    const int netDev = open("/proc/net/dev", O_RDONLY | O_CLOEXEC);
    const int diskstats = open("/proc/diskstats", O_RDONLY | O_CLOEXEC);
    static std::array<char, 64 * 1024> buffer;
    struct statvfs values { };
    // Each iteration makes all three calls, so the result is their sum and not the cost of one.
    // The files stay open throughout, which keeps open and close out of it.
    for (auto _ : state) {
        benchmark::DoNotOptimize(pread(netDev, buffer.data(), buffer.size(), 0));
        benchmark::DoNotOptimize(pread(diskstats, buffer.data(), buffer.size(), 0));
        benchmark::DoNotOptimize(statvfs("/", &values));
    }
    close(netDev);
    close(diskstats);
}
BENCHMARK(rawSources);

void rawGetifaddrs(benchmark::State& state)
{
    for (auto _ : state) {
        // getifaddrs allocates a new list on every call, so each round must free its own or memory
        // would grow with the iteration count. The freeing is timed too.
        ifaddrs* list = nullptr;
        benchmark::DoNotOptimize(getifaddrs(&list));
        freeifaddrs(list);
    }
}
BENCHMARK(rawGetifaddrs);

} // namespace

BENCHMARK_MAIN();
