#include "platform/linux/LinuxProcessTable.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/sched.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FakeClock.h"
#include "FakeHostInfo.h"
#include "FakeWorkspace.h"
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
        // Its own stat holds the time of all its threads; its memory and executable are the
        // running thread's.
        {"main thread exited, another runs", 800, ResourceUsage {320, (8192 + 100) * 1024, 4800},
            TaskInfo {320, 3000 * pageSize(), 4800}, "/usr/bin/worker-app", "exited-main"},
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
    EXPECT_EQ(pids, (std::vector<int32_t> {1, 2, 15, 200, 300, 400, 500, 600, 700, 800}));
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

// The list is taken again only when processes came or went; one that starts or ends between two
// lists is seen by the second, however quiet the machine is otherwise.
TEST(LinuxProcessTable, TheListFollowsProcessesThatStartAndEnd)
{
    LinuxProcessTable table;
    std::vector<int32_t> pids;
    const auto listed = [&](int32_t pid) {
        EXPECT_TRUE(table.listAllPids(pids));
        return std::find(pids.begin(), pids.end(), pid) != pids.end();
    };
    EXPECT_TRUE(listed(::getpid()));
    EXPECT_TRUE(listed(::getpid()));

    Child child;
    const int32_t pid = child.pid();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(listed(pid));
    EXPECT_TRUE(listed(pid));
    ::kill(pid, SIGKILL);
    child.reap();
    EXPECT_FALSE(listed(pid));
    EXPECT_FALSE(listed(pid));
    EXPECT_TRUE(listed(::getpid()));
}

// `send` run by a process of another user (nobody); its answer, or nothing where this process
// cannot become another user.
std::optional<int32_t> asAnotherUser(const std::function<int32_t()>& send)
{
    if (::geteuid() != 0)
        return std::nullopt;
    const pid_t prober = ::fork();
    if (prober == 0) {
        constexpr uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0
            || ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(255);
        ::_exit(send());
    }
    int status = 0;
    if (prober < 0 || ::waitpid(prober, &status, 0) != prober || !WIFEXITED(status)
        || WEXITSTATUS(status) == 255)
        return std::nullopt;
    return WEXITSTATUS(status);
}

// The check before a signal, over real processes: only the process that started at the given
// time, has not exited and is one of this machine's gets it.
TEST(LinuxProcessTable, SignalReachesOnlyTheNamedLiveProcessOfThisMachine)
{
    enum class Meanwhile { nothing, otherStartTime, exitedUnreaped, exitedReaped, recordedTree };
    const struct {
        const char* what;
        Meanwhile meanwhile;
        int32_t error;
    } cases[] = {
        {"same process", Meanwhile::nothing, 0},
        {"the pid names a process that started at another time", Meanwhile::otherStartTime, ESRCH},
        {"exited, not yet reaped", Meanwhile::exitedUnreaped, ESRCH},
        {"exited and reaped", Meanwhile::exitedReaped, ESRCH},
        {"a recorded tree holding the process", Meanwhile::recordedTree, EPERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Child child;
        ASSERT_GT(child.pid(), 0);
        const int32_t pid = child.pid();
        LinuxProcessTable table;
        const auto usage = table.resourceUsage(pid);
        ASSERT_TRUE(usage.has_value());
        const uint64_t start = usage->startTime;
        const auto program = table.program(pid);
        ASSERT_TRUE(program.has_value());
        const auto send = [&](ProcessTable& to, uint64_t startTime) {
            return to.sendSignal(pid, startTime, program, SIGTERM);
        };

        int32_t error = -1;
        switch (c.meanwhile) {
        case Meanwhile::nothing:
            error = send(table, start);
            break;
        case Meanwhile::otherStartTime:
            error = send(table, start + 1);
            break;
        case Meanwhile::exitedUnreaped: {
            ::kill(pid, SIGKILL);
            siginfo_t info {};
            ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
            error = send(table, start);
            break;
        }
        case Meanwhile::exitedReaped:
            ::kill(pid, SIGKILL);
            child.reap();
            error = send(table, start);
            break;
        case Meanwhile::recordedTree: {
            // The tree holds the process as the machine shows it now.
            ScratchTree tree;
            for (const char* file : {"stat", "statm"}) {
                QFile source(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1StringView(file)));
                ASSERT_TRUE(source.open(QIODevice::ReadOnly));
                const QByteArray text = source.readAll();
                ASSERT_TRUE(tree.write(QStringLiteral("proc/%1/%2").arg(pid).arg(QLatin1StringView(file)),
                    std::string_view(text.constData(), static_cast<std::size_t>(text.size()))));
            }
            LinuxRoots roots;
            roots.proc = tree.path() + "/proc";
            LinuxProcessTable recorded(roots);
            ASSERT_EQ(recorded.taskInfo(pid).value_or(TaskInfo {}).startTime, start);
            error = send(recorded, start);
            break;
        }
        }

        EXPECT_EQ(error, c.error);
        if (c.meanwhile == Meanwhile::nothing) {
            const int status = child.reap();
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        } else if (c.meanwhile != Meanwhile::exitedUnreaped && c.meanwhile != Meanwhile::exitedReaped) {
            EXPECT_TRUE(child.isRunning());
        }
    }
}

// A process of another user is there but out of reach: the table says so (EPERM), rather than
// that it is gone. Without root, a probe (signal 0, no effect) to another user's process shows
// it; as root, where every process is within reach, a signal sent as nobody.
TEST(LinuxProcessTable, AnotherUsersProcessIsRefusedForWantOfPermission)
{
    LinuxProcessTable table;
    if (::geteuid() != 0) {
        // kill(2) lets a sender whose real or effective user is the target's real or saved one.
        const auto outOfReach = [](const QString& pid) {
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            if (!status.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (!line.startsWith("Uid:"))
                    continue;
                const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
                if (ids.size() < 3)
                    return false;
                for (const QByteArray& id : {ids[0], ids[2]}) {
                    const uid_t uid = id.toUInt();
                    if (uid == ::getuid() || uid == ::geteuid())
                        return false;
                }
                return true;
            }
            return false;
        };
        std::optional<int32_t> other;
        for (const QString& entry :
            QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool isPid = false;
            const int32_t pid = entry.toInt(&isPid);
            if (isPid && outOfReach(entry)) {
                other = pid;
                break;
            }
        }
        if (!other)
            GTEST_SKIP() << "no process of another user is visible on this machine";
        const auto usage = table.resourceUsage(*other);
        if (!usage)
            GTEST_SKIP() << "the other user's process " << *other << " ended before it was read";
        EXPECT_EQ(table.sendSignal(*other, usage->startTime, table.program(*other), 0), EPERM);
        return;
    }
    Child child;
    ASSERT_GT(child.pid(), 0);
    const auto usage = table.resourceUsage(child.pid());
    ASSERT_TRUE(usage.has_value());
    const auto program = table.program(child.pid());
    const auto answer
        = asAnotherUser([&] { return table.sendSignal(child.pid(), usage->startTime, program, SIGTERM); });
    if (!answer)
        GTEST_SKIP() << "running as root, and the switch to the user nobody failed";
    EXPECT_EQ(*answer, EPERM);
    EXPECT_TRUE(child.isRunning());
}

TEST(LinuxProcessTable, GroupPidsAreNeverSignalled)
{
    LinuxProcessTable table;
    // kill(2) would take these as the own group and every process; signal 0 only probes.
    EXPECT_EQ(table.sendSignal(0, 0, ProcessTable::Program {}, 0), ESRCH);
    EXPECT_EQ(table.sendSignal(-1, 0, ProcessTable::Program {}, 0), ESRCH);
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

// The row of `pid` that a scan of every process gives; an empty row when there is none.
ProcessSnapshot scannedRow(ProcessCollector& collector, int32_t pid)
{
    for (const ProcessSnapshot& row : collector.sampleTopProcesses(1'000'000).topMemory) {
        if (row.pid == pid)
            return row;
    }
    return {};
}

TEST_F(LinuxProcessTermination, TerminateSendsSigtermToARealChild)
{
    Child child;
    ASSERT_GT(child.pid(), 0);
    const ProcessSnapshot row = scannedRow(collector, child.pid());
    ASSERT_EQ(row.name, QStringLiteral("sleep"));

    EXPECT_EQ(collector.terminate(row, false), std::nullopt);

    const int status = child.reap();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST_F(LinuxProcessTermination, ExitedChildFailsWithNoSuchProcess)
{
    Child child;
    ASSERT_GT(child.pid(), 0);
    const int32_t pid = child.pid();
    const ProcessSnapshot row = scannedRow(collector, pid);
    ASSERT_EQ(row.pid, pid);
    ::kill(pid, SIGKILL);
    child.reap();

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

// Ends and reaps a child the test has not reaped itself (a pid of 0 or less: none).
struct Reaper {
    pid_t pid;
    ~Reaper()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The state letter of a process's main thread.
char stateOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text[close + 2] : '?';
}

// A child whose main thread exits (pthread_exit) while a worker thread holds `bytes` of memory and
// keeps a processor busy, as `ps` shows "Zl". Ready once the main thread shows as exited.
pid_t forkWithExitedMainThread(std::size_t bytes)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        static std::size_t held;
        static int readyFd;
        held = bytes;
        readyFd = ready[1];
        pthread_t worker;
        const auto work = [](void*) -> void* {
            auto* block = static_cast<char*>(
                ::mmap(nullptr, held, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            if (block == MAP_FAILED)
                ::_exit(1);
            std::memset(block, 1, held);
            if (::write(readyFd, "r", 1) != 1)
                ::_exit(1);
            volatile uint64_t spin = 0;
            for (;;)
                spin = spin + 1;
        };
        if (::pthread_create(&worker, nullptr, work, nullptr) != 0)
            ::_exit(1);
        // What pthread_exit does to the kernel's view, without unwinding through the test's frames:
        // the main thread alone ends.
        ::syscall(SYS_exit, 0);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool holding = child > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!holding) {
        Reaper failed {child};
        return -1;
    }
    while (stateOf(child) != 'Z')
        ::usleep(1000);
    return child;
}

// A process whose main thread has exited but whose other threads run is alive: it is listed with
// its threads' time and memory, and ended like any other.
TEST_F(LinuxProcessTermination, ProcessWhoseMainThreadExitedIsListedAndEnded)
{
    constexpr std::size_t held = 64U << 20;
    const pid_t child = forkWithExitedMainThread(held);
    ASSERT_GT(child, 0);
    Reaper reaper {child};

    const auto usage = table.resourceUsage(child);
    ASSERT_TRUE(usage.has_value()) << "read as exited";
    EXPECT_GE(usage->physicalFootprint, held);
    EXPECT_GE(table.taskInfo(child).value_or(TaskInfo {}).residentSize, held);
    QFile self(QStringLiteral("/proc/self/exe"));
    EXPECT_EQ(table.path(child), self.symLinkTarget().toStdString());
    // The worker's time counts: it grows while the worker spins.
    while (table.resourceUsage(child).value_or(ResourceUsage {}).ticks <= usage->ticks)
        ::usleep(1000);

    const ProcessSnapshot row = scannedRow(collector, child);
    ASSERT_EQ(row.pid, child) << "not listed";
    EXPECT_GE(row.memoryBytes, held);
    EXPECT_EQ(collector.terminate(row, true), std::nullopt);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    reaper.pid = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// A row names the program its scan saw: once the process has run another (same pid, same start
// time), neither quit reaches it.
TEST_F(LinuxProcessTermination, ProcessThatRanAnotherProgramSinceItsScanIsNotSignalled)
{
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(go[1]);
        char byte = 0;
        if (::read(go[0], &byte, 1) == 1) {
            char sleep[] = "sleep";
            char duration[] = "1000";
            char* argv[] = {sleep, duration, nullptr};
            ::execvp("sleep", argv);
        }
        ::_exit(1);
    }
    ASSERT_GT(child, 0);
    ::close(go[0]);
    Reaper reaper {child};
    const ProcessSnapshot row = scannedRow(collector, child);
    ASSERT_EQ(row.pid, child);
    ASSERT_TRUE(row.program.has_value());

    ASSERT_EQ(::write(go[1], "x", 1), 1);
    ::close(go[1]);
    while (table.name(child) != "sleep")
        ::usleep(1000);
    const ProcessSnapshot after = scannedRow(collector, child);
    ASSERT_EQ(after.startTime, row.startTime);
    EXPECT_NE(after.program, row.program);

    for (const bool force : {true, false}) {
        const auto error = collector.terminate(row, force);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->errorNumber(), ESRCH);
    }
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "the program run since was ended";
    // The row of the program it runs now reaches it.
    EXPECT_EQ(collector.terminate(after, false), std::nullopt);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    reaper.pid = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

// What the run in a pid namespace of its own found; each failure says which step.
enum NamespaceOutcome : int {
    reuseRefused = 0,
    noNamespace = 10, // set-up steps the machine may not allow: the test is skipped
    noProcMount,
    noPidSteering,
    victimNotListed = 20, // failures
    helperNotOnThePid,
    signalSent,
    helperKilled,
};

bool writeFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// Until the kernel's start-time clock (boot time in clock ticks) has passed `tick`, so that a
// process started now cannot share its start time with one started then.
void waitForTickAfter(uint64_t tick)
{
    const auto ticksPerSecond = static_cast<uint64_t>(::sysconf(_SC_CLK_TCK));
    for (;;) {
        timespec now {};
        ::clock_gettime(CLOCK_BOOTTIME, &now);
        const uint64_t current = static_cast<uint64_t>(now.tv_sec) * ticksPerSecond
            + static_cast<uint64_t>(now.tv_nsec) * ticksPerSecond / 1'000'000'000U;
        if (current > tick)
            return;
        ::usleep(1000);
    }
}

pid_t forkSleeper()
{
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;)
            ::pause();
    }
    return child;
}

// As the first process of the new namespace, with its own /proc: a victim is scanned, ends, and
// a helper is started under its pid; then the victim's row is acted on as a confirmation would,
// after two more scans.
NamespaceOutcome reuseInNamespace()
{
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return noProcMount;
    const pid_t victim = forkSleeper();
    LinuxProcessTable table;
    FakeWorkspace workspace;
    FakeHostInfo host;
    host.pid = static_cast<int32_t>(::getpid());
    FakeClock clock;
    ProcessCollector collector(table, workspace, host, clock);
    const ProcessSnapshot row = scannedRow(collector, victim);
    if (row.pid != victim)
        return victimNotListed;

    ::kill(victim, SIGKILL);
    ::waitpid(victim, nullptr, 0);
    waitForTickAfter(row.startTime);
    if (!writeFile("/proc/sys/kernel/ns_last_pid", std::to_string(victim - 1)))
        return noPidSteering;
    const pid_t helper = forkSleeper();
    if (helper != victim) {
        ::kill(helper, SIGKILL);
        ::waitpid(helper, nullptr, 0);
        return helperNotOnThePid;
    }
    for (int scan = 0; scan < 2; ++scan) {
        clock.advance(1);
        collector.sampleTopProcesses(5);
    }

    NamespaceOutcome outcome = reuseRefused;
    for (const bool force : {true, false}) {
        const auto error = collector.terminate(row, force);
        if (!error || error->errorNumber() != ESRCH)
            outcome = signalSent;
    }
    if (::waitpid(helper, nullptr, WNOHANG) != 0)
        return helperKilled;
    ::kill(helper, SIGKILL);
    ::waitpid(helper, nullptr, 0);
    return outcome;
}

// A pid reused after the scan, in a pid namespace where the test can choose the pids: the row of
// the ended process is refused as no such process, and the process that has its pid lives on.
TEST(LinuxProcessReuse, RowOfAnEndedProcessNeverReachesTheProcessThatReusesItsPid)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t runner = ::fork();
    if (runner == 0) {
        // A user namespace gives the administrator's rights over the pid namespace, whose first
        // process mounts its /proc and may steer the next pid.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) != 0
            || !writeFile("/proc/self/setgroups", "deny")
            || !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            ::_exit(noNamespace);
        const pid_t first = ::fork();
        if (first == 0)
            ::_exit(reuseInNamespace());
        int status = 0;
        ::waitpid(first, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 99);
    }
    ASSERT_GT(runner, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(runner, &status, 0), runner);
    ASSERT_TRUE(WIFEXITED(status));
    switch (WEXITSTATUS(status)) {
    case noNamespace:
        GTEST_SKIP() << "no user and pid namespace can be made here";
    case noProcMount:
        GTEST_SKIP() << "no /proc can be mounted in a new pid namespace here";
    case noPidSteering:
        GTEST_SKIP() << "the next pid cannot be chosen in a new pid namespace here";
    default:
        break;
    }
    EXPECT_EQ(WEXITSTATUS(status), reuseRefused)
        << "victim not listed 20, helper not on the pid 21, signal sent 22, helper killed 23";
}

} // namespace
