// A process scan at about 100, 1,000 and 5,000 processes (idle children fill the machine up to
// the count), per process, next to what a reader pays that opens, reads and closes stat and
// statm of every process each time, as btop and top do.
#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "collectors/ProcessCollector.h"
#include "platform/linux/LinuxClock.h"
#include "platform/linux/LinuxHostInfo.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/LinuxWorkspace.h"

namespace {

// Children that only wait; ended by pid when the benchmark ends (and by the kernel should
// the benchmark die first).
class IdleProcesses {
public:
    explicit IdleProcesses(long count)
    {
        const pid_t parent = ::getpid();
        for (long i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() == parent)
                    ::pause();
                ::_exit(0);
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~IdleProcesses()
    {
        for (const pid_t pid : m_pids)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : m_pids)
            ::waitpid(pid, nullptr, 0);
    }
    IdleProcesses(const IdleProcesses&) = delete;
    IdleProcesses& operator=(const IdleProcesses&) = delete;

    std::size_t size() const { return m_pids.size(); }

private:
    std::vector<pid_t> m_pids;
};

std::size_t processCount()
{
    LinuxProcessTable table({}, 0);
    std::vector<int32_t> pids;
    table.listAllPids(pids);
    return pids.size();
}

void setPerProcess(benchmark::State& state, std::size_t processes)
{
    state.counters["processes"] = static_cast<double>(processes);
    state.counters["per_process"]
        = benchmark::Counter(static_cast<double>(processes) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The children come first, so that they inherit none of the table's descriptors.
std::unique_ptr<IdleProcesses> fillUpTo(long processes)
{
    return std::make_unique<IdleProcesses>(std::max(0L, processes - static_cast<long>(processCount())));
}

void BM_ProcessScan(benchmark::State& state)
{
    const auto idle = fillUpTo(state.range(0));
    LinuxProcessTable::raiseDescriptorLimit();
    LinuxProcessTable table;
    LinuxWorkspace workspace;
    LinuxHostInfo host;
    LinuxClock clock;
    ProcessCollector collector(table, workspace, host, clock);
    collector.sampleTopProcesses(5);
    for (auto _ : state)
        benchmark::DoNotOptimize(collector.sampleTopProcesses(5));
    setPerProcess(state, processCount());
    state.counters["held_descriptors"] = static_cast<double>(table.heldDescriptors());
}
BENCHMARK(BM_ProcessScan)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same scan with no descriptor kept: every file opened, read and closed each time.
void BM_ProcessScanWithoutKeptFiles(benchmark::State& state)
{
    const auto idle = fillUpTo(state.range(0));
    LinuxProcessTable table({}, 0);
    LinuxWorkspace workspace;
    LinuxHostInfo host;
    LinuxClock clock;
    ProcessCollector collector(table, workspace, host, clock);
    collector.sampleTopProcesses(5);
    for (auto _ : state)
        benchmark::DoNotOptimize(collector.sampleTopProcesses(5));
    setPerProcess(state, processCount());
}
BENCHMARK(BM_ProcessScanWithoutKeptFiles)->Arg(1000)->Unit(benchmark::kMillisecond);

// What a reader pays that opens, reads and closes stat and statm of every process.
void BM_RawStatAndStatmOpenRead(benchmark::State& state)
{
    const auto idle = fillUpTo(state.range(0));
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<int32_t> pids;
    LinuxProcessTable({}, 0).listAllPids(pids);
    std::array<char, 4096> buffer;
    for (auto _ : state) {
        for (const int32_t pid : pids) {
            for (const char* file : {"/stat", "/statm"}) {
                std::array<char, 32> path {};
                char* end = std::to_chars(path.data(), path.data() + 16, pid).ptr;
                std::snprintf(end, 16, "%s", file);
                const int fd = ::openat(proc, path.data(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) {
                    benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
                    ::close(fd);
                }
            }
        }
    }
    ::close(proc);
    setPerProcess(state, pids.size());
}
BENCHMARK(BM_RawStatAndStatmOpenRead)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
