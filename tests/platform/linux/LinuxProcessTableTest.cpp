#include "platform/linux/LinuxProcessTable.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FakeClock.h"
#include "FakeHostInfo.h"
#include "ScratchTree.h"
#include "TestSupport.h"
#include "collectors/ProcessCollector.h"
#include "platform/linux/LinuxWorkspace.h"

extern char** environ;

namespace {

using ResourceUsage = ProcessTable::ResourceUsage;
using TaskInfo = ProcessTable::TaskInfo;

LinuxRoots fixtureRoots()
{
    LinuxRoots roots;
    roots.proc = testsupport::fixturePath(QStringLiteral("procs")).toStdString();
    roots.sys = "/nonexistent";
    return roots;
}

uint64_t pageSize()
{
    return static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

struct FixtureCase {
    const char* what;
    int32_t pid;
    std::optional<ResourceUsage> usage;
    std::optional<TaskInfo> task;
    std::optional<std::string> path;
    std::optional<std::string> name;
};

TEST(LinuxProcessTableFixture, ReadsEachKindOfProcess)
{
    const FixtureCase cases[] = {
        {"ordinary", 1, ResourceUsage {200, 2048 * 1024, 5}, TaskInfo {200, 3000 * pageSize(), 5},
            "/usr/lib/systemd/systemd", "systemd"},
        {"kernel thread", 2, std::nullopt, std::nullopt, std::nullopt, "kthreadd"},
        {"kernel worker", 15, std::nullopt, std::nullopt, std::nullopt, "kworker/0:1-events"},
        {"blanks and parentheses", 200, ResourceUsage {1000, (10240 + 512) * 1024, 4000},
            TaskInfo {1000, 4000 * pageSize(), 4000}, "/opt/My App/bin/my app (beta)", "my (odd) app"},
        {"zombie", 300, std::nullopt, std::nullopt, std::nullopt, "defunct-thing"},
        {"no anonymous memory line", 400, std::nullopt, TaskInfo {20, 300 * pageSize(), 4200},
            "/usr/sbin/oldkernel", "oldkernel"},
        {"stat cut short", 500, std::nullopt, std::nullopt, std::nullopt, "broken"},
        {"replaced executable, name no UTF-8", 600, ResourceUsage {3, 64 * 1024, 4600},
            TaskInfo {3, 40 * pageSize(), 4600}, "/usr/bin/updated-tool", "caf\xe9"},
        {"name imitating fields, long group list", 700, ResourceUsage {50, 8 * 1024, 4700},
            TaskInfo {50, 40 * pageSize(), 4700}, std::nullopt, "x) R 1 2 3 4"},
        {"gone", 999, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"pid 0", 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    LinuxProcessTable table(fixtureRoots());
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(table.resourceUsage(c.pid), c.usage);
        EXPECT_EQ(table.taskInfo(c.pid), c.task);
        EXPECT_EQ(table.path(c.pid), c.path);
        EXPECT_EQ(table.name(c.pid), c.name);
    }
}

TEST(LinuxProcessTableFixture, ListsOnlyTheNumericEntries)
{
    LinuxProcessTable table(fixtureRoots());
    std::vector<int32_t> pids {42};

    ASSERT_TRUE(table.listAllPids(pids));

    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<int32_t> {1, 2, 15, 200, 300, 400, 500, 600, 700}));
}

TEST(LinuxProcessTableFixture, MissingTreeFailsTheList)
{
    LinuxRoots roots;
    roots.proc = "/nonexistent/proc";
    LinuxProcessTable table(roots);
    std::vector<int32_t> pids {42};

    EXPECT_FALSE(table.listAllPids(pids));
    EXPECT_TRUE(pids.empty());
    EXPECT_EQ(table.resourceUsage(1), std::nullopt);
}

// A /proc whose process folders are replaced as the kernel does when a pid is reused: the new
// folder is made before the old one goes, so the two never share an inode number.
class ScratchProcesses {
public:
    static constexpr std::string_view kernelThread
        = "2 (kthreadd) S 0 2 2 0 -1 2129984 0 0 0 0 0 3 0 0 20 0 1 0 22 0 0 0\n";
    static constexpr std::string_view userProcess
        = "2 (worker) S 1 2 2 0 -1 4194304 0 0 0 0 40 2 0 0 20 0 1 0 77 8192 2 0\n";

    LinuxRoots roots() const
    {
        LinuxRoots roots;
        roots.proc = m_tree.path() + "/proc";
        roots.sys = "/nonexistent";
        return roots;
    }

    // Pid 2 as a new process with `stat`.
    bool replace(std::string_view stat) const
    {
        const QString root = QString::fromStdString(roots().proc);
        if (!write(QStringLiteral("proc/next/"), stat))
            return false;
        QDir(root + QStringLiteral("/gone")).removeRecursively();
        QDir(root).rename(QStringLiteral("2"), QStringLiteral("gone"));
        return QDir(root).rename(QStringLiteral("next"), QStringLiteral("2"));
    }

    // Pid 2's stat rewritten in place: the same process as far as the listing can tell.
    bool rewrite(std::string_view stat) const { return m_tree.write(QStringLiteral("proc/2/stat"), stat); }

    bool remove() const
    {
        return QDir(QString::fromStdString(roots().proc) + QStringLiteral("/2")).removeRecursively();
    }

private:
    bool write(const QString& folder, std::string_view stat) const
    {
        return m_tree.write(folder + QStringLiteral("stat"), stat)
            && m_tree.write(folder + QStringLiteral("statm"), "300 200 50 1 0 100 0\n")
            && m_tree.write(folder + QStringLiteral("status"), "RssAnon:\t 600 kB\nVmSwap:\t 0 kB\n");
    }

    ScratchTree m_tree;
};

TEST(LinuxProcessTableFixture, KernelThreadIsSkippedUntilItsPidIsListedAnew)
{
    ScratchProcesses procs;
    ASSERT_TRUE(procs.replace(ScratchProcesses::kernelThread));
    LinuxProcessTable table(procs.roots());
    std::vector<int32_t> pids;
    const auto scan = [&] {
        table.listAllPids(pids);
        return table.resourceUsage(2);
    };
    const auto startOf = [&](const std::optional<ResourceUsage>& usage) {
        return usage ? std::optional(usage->startTime) : std::nullopt;
    };

    EXPECT_EQ(scan(), std::nullopt);
    EXPECT_EQ(table.taskInfo(2), std::nullopt);
    EXPECT_EQ(table.heldDescriptors(), 0U);

    // Still listed under the same entry: not read again, whatever its stat now says.
    ASSERT_TRUE(procs.rewrite(ScratchProcesses::userProcess));
    EXPECT_EQ(scan(), std::nullopt);
    EXPECT_EQ(table.taskInfo(2), std::nullopt);

    // Another process under the pid, with no listing in between that missed it.
    ASSERT_TRUE(procs.replace(ScratchProcesses::userProcess));
    EXPECT_EQ(startOf(scan()), 77U);

    // A kernel thread again; then the pid leaves the listing and comes back.
    ASSERT_TRUE(procs.replace(ScratchProcesses::kernelThread));
    EXPECT_EQ(scan(), std::nullopt);
    ASSERT_TRUE(procs.remove());
    EXPECT_EQ(scan(), std::nullopt);
    ASSERT_TRUE(procs.replace(ScratchProcesses::userProcess));
    EXPECT_EQ(startOf(scan()), 77U);
}

TEST(LinuxProcessTable, TimebaseIsNanosecondsPerClockTick)
{
    const auto timebase = LinuxProcessTable().timebase();

    ASSERT_GT(timebase.denom, 0U);
    EXPECT_EQ(uint64_t {timebase.numer} * static_cast<uint64_t>(::sysconf(_SC_CLK_TCK)),
        1'000'000'000ULL * timebase.denom);
}

TEST(LinuxProcessTable, ErrorTextsAreInTheCLocale)
{
    // The tests run under a German locale, whose texts strerror would give.
    LinuxProcessTable table;
    EXPECT_EQ(table.errorText(ESRCH), QStringLiteral("No such process"));
    EXPECT_EQ(table.errorText(EPERM), QStringLiteral("Operation not permitted"));
}

// A `sleep` started by the test; killed and reaped at the end unless the test reaped it.
class Child {
public:
    Child()
    {
        char sleep[] = "sleep";
        char duration[] = "1000";
        char* argv[] = {sleep, duration, nullptr};
        if (::posix_spawnp(&m_pid, "sleep", nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
    }
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int32_t pid() const { return m_pid; }

    // The wait status once it has ended.
    int reap()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

    bool isRunning() const
    {
        int status = 0;
        return ::waitpid(m_pid, &status, WNOHANG) == 0;
    }

private:
    pid_t m_pid = -1;
};

TEST(LinuxProcessTable, ReadsARealChild)
{
    Child child;
    ASSERT_GT(child.pid(), 0);
    LinuxProcessTable table;

    std::vector<int32_t> pids;
    ASSERT_TRUE(table.listAllPids(pids));
    EXPECT_NE(std::find(pids.begin(), pids.end(), child.pid()), pids.end());
    const auto usage = table.resourceUsage(child.pid());
    ASSERT_TRUE(usage.has_value());
    EXPECT_GT(usage->startTime, 0U);
    EXPECT_GT(usage->physicalFootprint, 0U);
    EXPECT_TRUE(table.path(child.pid()).value_or("").ends_with("/sleep"));
    EXPECT_EQ(table.name(child.pid()), "sleep");
    EXPECT_GT(table.resourceUsage(::getpid()).value_or(ResourceUsage {}).physicalFootprint, 0U);
}

TEST(LinuxProcessTable, SignalReachesOnlyTheProcessWithTheSameStartTime)
{
    Child child;
    ASSERT_GT(child.pid(), 0);
    LinuxProcessTable table;
    const auto usage = table.resourceUsage(child.pid());
    ASSERT_TRUE(usage.has_value());

    EXPECT_EQ(table.sendSignal(child.pid(), usage->startTime + 1, SIGKILL), ESRCH);
    EXPECT_TRUE(child.isRunning());

    EXPECT_EQ(table.sendSignal(child.pid(), usage->startTime, SIGKILL), 0);
    const int status = child.reap();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(LinuxProcessTable, GroupPidsAreNeverSignalled)
{
    LinuxProcessTable table;
    // kill(2) would take these as the own group and every process; signal 0 only probes.
    EXPECT_EQ(table.sendSignal(0, 0, 0), ESRCH);
    EXPECT_EQ(table.sendSignal(-1, 0, 0), ESRCH);
}

std::size_t openDescriptors()
{
    std::size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr)
            ++count;
        ::closedir(dir);
    }
    return count;
}

// A child under exactly `pid` (clone3 with a chosen pid needs the administrator's capability in
// the pid namespace); -1 when the system refuses. It waits until killed.
pid_t forkWithPid(pid_t pid)
{
    clone_args args {};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<uint64_t>(&pid);
    args.set_tid_size = 1;
    const long child = ::syscall(SYS_clone3, &args, sizeof(args));
    if (child == 0) {
        for (;;)
            ::pause();
    }
    return child > 0 ? static_cast<pid_t>(child) : -1;
}

TEST(LinuxProcessTable, KeptFilesOfAnEndedProcessReadAsGone)
{
    Child child;
    ASSERT_GT(child.pid(), 0);
    LinuxProcessTable table;
    std::vector<int32_t> pids;
    ASSERT_TRUE(table.listAllPids(pids));
    ASSERT_TRUE(table.resourceUsage(child.pid()).has_value());
    ASSERT_GT(table.heldDescriptors(), 0U);

    const int32_t pid = child.pid();
    ::kill(pid, SIGKILL);
    child.reap();

    EXPECT_EQ(table.resourceUsage(pid), std::nullopt);
    EXPECT_EQ(table.taskInfo(pid), std::nullopt);
}

TEST(LinuxProcessTable, ReusedPidReadsTheNewProcess)
{
    Child first;
    ASSERT_GT(first.pid(), 0);
    const int32_t pid = first.pid();
    LinuxProcessTable table;
    std::vector<int32_t> pids;
    ASSERT_TRUE(table.listAllPids(pids));
    const auto before = table.resourceUsage(pid);
    ASSERT_TRUE(before.has_value());
    ::kill(pid, SIGKILL);
    first.reap();
    // The start time counts clock ticks; the next process must start in a later one.
    ::usleep(50'000);

    const pid_t second = forkWithPid(pid);
    if (second < 0)
        GTEST_SKIP() << "no process can be started under a chosen pid here";
    const auto after = table.resourceUsage(pid);
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);

    ASSERT_TRUE(after.has_value());
    EXPECT_GT(after->startTime, before->startTime);
}

TEST(LinuxProcessTable, AnonymousMemoryFollowsAProcessThatGrows)
{
    int go[2];
    int done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    constexpr std::size_t grown = 16 * 1024 * 1024;
    const pid_t child = ::fork();
    if (child == 0) {
        char byte = 0;
        (void)!::read(go[0], &byte, 1);
        void* memory = ::mmap(nullptr, grown, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED)
            std::memset(memory, 1, grown);
        (void)!::write(done[1], &byte, 1);
        for (;;)
            ::pause();
    }
    ASSERT_GT(child, 0);
    LinuxProcessTable table;
    std::vector<int32_t> pids;
    ASSERT_TRUE(table.listAllPids(pids));
    const auto before = table.resourceUsage(child);
    const auto again = table.resourceUsage(child);

    char byte = 1;
    (void)!::write(go[1], &byte, 1);
    (void)!::read(done[0], &byte, 1);
    ASSERT_TRUE(table.listAllPids(pids));
    const auto after = table.resourceUsage(child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (const int fd : {go[0], go[1], done[0], done[1]})
        ::close(fd);

    ASSERT_TRUE(before && again && after);
    EXPECT_EQ(again->physicalFootprint, before->physicalFootprint);
    EXPECT_GE(after->physicalFootprint, before->physicalFootprint + grown);
}

TEST(LinuxProcessTable, DescriptorsStayWithinTheBudget)
{
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < 5; ++i)
        children.push_back(std::make_unique<Child>());
    const std::size_t openBefore = openDescriptors();
    LinuxProcessTable table({}, 3);
    const std::size_t openWithTable = openDescriptors();
    std::vector<int32_t> pids;

    for (int scan = 0; scan < 2; ++scan) {
        ASSERT_TRUE(table.listAllPids(pids));
        for (const auto& child : children) {
            const auto usage = table.resourceUsage(child->pid());
            ASSERT_TRUE(usage.has_value());
            EXPECT_GT(usage->physicalFootprint, 0U);
            EXPECT_TRUE(table.taskInfo(child->pid()).has_value());
        }
        EXPECT_LE(table.heldDescriptors(), 3U);
        EXPECT_LE(openDescriptors(), openWithTable + 3);
    }
    children.clear();
    ASSERT_TRUE(table.listAllPids(pids));
    EXPECT_LE(openDescriptors(), openWithTable + 3);
    EXPECT_GE(openWithTable, openBefore);
}

class LinuxProcessTermination : public ::testing::Test {
protected:
    LinuxProcessTermination() { host.pid = static_cast<int32_t>(::getpid()); }

    LinuxProcessTable table;
    LinuxWorkspace workspace {fixtureRoots(), 1000, {}, QStringLiteral("C")};
    FakeHostInfo host;
    FakeClock clock;
    ProcessCollector collector {table, workspace, host, clock};
};

TEST_F(LinuxProcessTermination, TerminateSendsSigtermToARealChild)
{
    Child child;
    ASSERT_GT(child.pid(), 0);
    collector.sampleTopProcesses(0);

    ProcessSnapshot row;
    row.pid = child.pid();
    row.name = QStringLiteral("sleep");
    EXPECT_EQ(collector.terminate(row, false), std::nullopt);

    const int status = child.reap();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST_F(LinuxProcessTermination, ExitedChildFailsWithNoSuchProcess)
{
    Child child;
    ASSERT_GT(child.pid(), 0);
    collector.sampleTopProcesses(0);
    const int32_t pid = child.pid();
    ::kill(pid, SIGKILL);
    child.reap();

    ProcessSnapshot row;
    row.pid = pid;
    row.name = QStringLiteral("sleep");
    const auto error = collector.terminate(row, true);

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), ProcessActionError::Kind::failedToSignal);
    EXPECT_EQ(error->errorNumber(), ESRCH);
    EXPECT_EQ(error->errorDescription(),
        QStringLiteral("无法终止进程 (PID ") + QString::number(pid) + QStringLiteral(")：No such process"));
}

TEST_F(LinuxProcessTermination, OwnProcessIsRefused)
{
    collector.sampleTopProcesses(0);
    ProcessSnapshot row;
    row.pid = host.pid;
    row.name = QStringLiteral("test_platform_linux");

    const auto error = collector.terminate(row, true);

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), ProcessActionError::Kind::protectedProcess);
}

} // namespace
