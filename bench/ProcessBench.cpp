// A process scan with 1,000 extra idle processes, per process, next to the raw cost of
// reading the two /proc/<pid> files that every scanned process costs.
#include <array>
#include <charconv>
#include <csignal>
#include <cstdio>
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
    explicit IdleProcesses(int count)
    {
        const pid_t parent = ::getpid();
        for (int i = 0; i < count; ++i) {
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
    LinuxProcessTable table;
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

void BM_ProcessScan(benchmark::State& state)
{
    LinuxProcessTable table;
    LinuxWorkspace workspace;
    LinuxHostInfo host;
    LinuxClock clock;
    ProcessCollector collector(table, workspace, host, clock);
    collector.sampleTopProcesses(5);
    for (auto _ : state)
        benchmark::DoNotOptimize(collector.sampleTopProcesses(5));
    setPerProcess(state, processCount());
}
BENCHMARK(BM_ProcessScan)->Unit(benchmark::kMillisecond);

// What any reader pays: open, read and close stat and status of every process.
void BM_RawStatAndStatusRead(benchmark::State& state)
{
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    LinuxProcessTable table;
    std::vector<int32_t> pids;
    table.listAllPids(pids);
    std::array<char, 4096> buffer;
    for (auto _ : state) {
        for (const int32_t pid : pids) {
            for (const char* file : {"/stat", "/status"}) {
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
BENCHMARK(BM_RawStatAndStatusRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const IdleProcesses idle(1000);
    std::fprintf(stderr, "%zu idle processes started\n", idle.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
