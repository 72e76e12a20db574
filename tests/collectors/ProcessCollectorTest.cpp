/*
 * Exercises ProcessCollector against fakes for the process table, the workspace, the host and the
 * clock, so a test decides what is running, how much time passes and what a signal answers. A scan
 * test fills the table, scans once to give the collector its starting readings, moves the clock
 * and the tick counts, then scans again, because a processor share needs two readings. A
 * termination test hands a row, taken from a scan or built by hand, to terminate and then looks at
 * what the fakes recorded. The rules at the end are called as plain functions, with no fixture and
 * no scan.
 */
#include <cerrno>
#include <cmath>
#include <csignal>
#include <functional>
#include <limits>
#include <stop_token>

#include <gtest/gtest.h>

#include "FakeClock.h"
#include "FakeHostInfo.h"
#include "FakeProcessTable.h"
#include "FakeWorkspace.h"
#include "collectors/ProcessCollector.h"

using namespace std::string_literals;

namespace {

// Reduces rows to their pids, in row order, so that a test can compare a whole ranking in one
// expectation.
std::vector<int32_t> pidsOf(const std::vector<ProcessSnapshot>& rows)
{
    std::vector<int32_t> pids;
    for (const auto& row : rows)
        pids.push_back(row.pid);
    return pids;
}

// The fakes are shared with the collector by reference: tests change the table, workspace and
// clock after the collector is built, and its next call sees the change.
class ProcessCollectorTest : public ::testing::Test {
protected:
    ProcessCollectorTest()
    {
        table.base = {10'000'000, 1}; // one tick is 10 ms
    }

    // Lists the process and stores its readings, as a scan needs both. The list must hold a value,
    // since it is dereferenced unchecked. Adding a pid twice lists it twice but keeps only the
    // later readings.
    void add(int32_t pid, uint64_t ticks, uint64_t memory = 1000, std::string path = "/usr/bin/tool",
        uint64_t startTime = 1)
    {
        table.pids->push_back(pid);
        table.processes[pid] = FakeProcessTable::running(ticks, memory, std::move(path), startTime);
    }

    // Moves both places a tick count can come from, so the share is the same whichever reading the
    // collector takes. Both must be present: after usage or task has been reset, this would
    // dereference an empty optional.
    void setTicks(int32_t pid, uint64_t ticks)
    {
        table.processes[pid].usage->ticks = ticks;
        table.processes[pid].task->ticks = ticks;
    }

    // Needs scanned to hold a collector already. Each round lets one second pass, long enough for
    // a share to be measured and well inside the 30-second window.
    void scanAgain(int times)
    {
        for (int i = 0; i < times; ++i) {
            clock.advance(1);
            scanned->sampleTopProcesses(5);
        }
    }

    // A fresh table whose one process, vim (pid 300, started at 100), a first scan has read:
    // that scan's rows.
    std::vector<ProcessSnapshot> scanVimAfresh()
    {
        // Assigning over the table also drops the signals it recorded and the errors set on it, so
        // a loop can count from nothing each round. The tick length goes with them and has to be
        // set again.
        table = FakeProcessTable {};
        table.base = {10'000'000, 1};
        add(300, 1000, 1, "/usr/bin/vim", 100);
        // Replaces the collector of the round before together with its readings, so the scan below
        // really is a first one.
        scanned.emplace(table, workspace, host, clock);
        return scanned->sampleTopProcesses(5).topCPU;
    }

    // A row made by hand carries only what is set here, with no start time or program from a scan.
    // That is enough where the outcome hangs on the pid, the name or the table's answer.
    ProcessSnapshot row(int32_t pid, QString name) const
    {
        ProcessSnapshot snapshot;
        snapshot.pid = pid;
        snapshot.name = std::move(name);
        return snapshot;
    }

    FakeProcessTable table;
    FakeWorkspace workspace;
    FakeHostInfo host;
    FakeClock clock;
    // Declared after the fakes so that it is destroyed before them, as members go in reverse order
    // and the collector refers to them. Optional because most tests build a local collector
    // instead.
    std::optional<ProcessCollector> scanned;
};

// With no earlier reading to subtract, the 5000 and 9000 ticks already used must not show up as a
// burst of activity.
TEST_F(ProcessCollectorTest, FirstScanGivesEveryProcessAShareOfZero)
{
    add(10, 5000);
    add(20, 9000);
    ProcessCollector collector(table, workspace, host, clock);

    const auto top = collector.sampleTopProcesses(5);

    ASSERT_EQ(top.topCPU.size(), 2U);
    for (const auto& process : top.topCPU)
        EXPECT_EQ(process.cpuPercent, 0.0);
}

// At 10 ms a tick, 50 ticks are 0.5 s of processor time, which over 1 s is 50 percent; 10 ticks
// over 2 s are 0.1 s, or 5 percent. An interval of 0.05 s or less, or above 30 s, gives zero
// whatever the ticks say.
TEST_F(ProcessCollectorTest, ShareIsProcessorTimeOverElapsedTimeWithinItsWindow)
{
    struct Case {
        double elapsed;
        uint64_t ticks;
        double expected;
    };
    const Case cases[] = {
        {1.0, 50, 50.0},
        {1.0, 400, 400.0}, // four busy threads, no cap
        {2.0, 10, 5.0},
        {30.0, 300, 10.0}, // exactly 30 s still counts
        {30.001, 300, 0.0},
        {0.05, 5, 0.0},
        {0.0, 5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        // Without this, pid 10 would be listed once more in each case and the size check below
        // would fail. The new collector likewise starts with no readings from the case before.
        table.pids->clear();
        add(10, 1000);
        ProcessCollector collector(table, workspace, host, clock);
        collector.sampleTopProcesses(5);
        clock.advance(c.elapsed);
        setTicks(10, 1000 + c.ticks);

        const auto top = collector.sampleTopProcesses(5);

        ASSERT_EQ(top.topCPU.size(), 1U);
        // The clock runs on through the cases, so the elapsed time may carry a small rounding
        // error that an exact comparison would trip over.
        EXPECT_NEAR(top.topCPU[0].cpuPercent, c.expected, 1e-9);
    }
}

// A reading is good only for the very next scan. Both ways of missing one are covered: pid 10 is
// not listed, while pid 20 is listed but has nothing to read.
TEST_F(ProcessCollectorTest, ProcessMissingFromTheScanBeforeStartsAgainAtZero)
{
    add(10, 1000);
    add(20, 1000);
    ProcessCollector collector(table, workspace, host, clock);
    collector.sampleTopProcesses(5);

    // 10 drops off the list, 20 cannot be read for one scan.
    clock.advance(1);
    table.pids = std::vector<int32_t> {20};
    const auto saved = table.processes[20];
    table.processes.erase(20);
    const auto between = collector.sampleTopProcesses(5);
    // The list was not empty, so this scan counts as a whole one and replaces the readings, even
    // though no process could be read. An empty or failed list behaves differently and leaves them
    // alone.
    EXPECT_TRUE(between.topCPU.empty());

    clock.advance(1);
    table.pids = std::vector<int32_t> {10, 20};
    table.processes[20] = saved;
    // Had the old readings survived, 100 ticks over the two seconds would show as 50 percent
    // rather than zero.
    setTicks(10, 1100);
    setTicks(20, 1100);
    const auto top = collector.sampleTopProcesses(5);

    ASSERT_EQ(top.topCPU.size(), 2U);
    EXPECT_EQ(top.topCPU[0].cpuPercent, 0.0);
    EXPECT_EQ(top.topCPU[1].cpuPercent, 0.0);
}

// Tick counts are unsigned, so subtracting 1000 from 10 would wrap to an enormous share. The start
// time is left unchanged here, which means the fall in ticks alone has to be enough to give zero.
TEST_F(ProcessCollectorTest, ProcessorTimeThatWentDownGivesZero)
{
    add(10, 1000);
    ProcessCollector collector(table, workspace, host, clock);
    collector.sampleTopProcesses(5);
    clock.advance(1);
    setTicks(10, 10); // another process under the same pid

    EXPECT_EQ(collector.sampleTopProcesses(5).topCPU.at(0).cpuPercent, 0.0);
}

// All ten processes tie on both share and memory, so only the list order can decide. A sort that
// moves equal elements, or one that breaks ties by pid, would pick a different five.
TEST_F(ProcessCollectorTest, EqualValuesKeepTheOrderOfTheProcessList)
{
    for (const int32_t pid : {50, 10, 40, 20, 30, 90, 60, 70, 80, 100})
        add(pid, 1000, 4096);
    ProcessCollector collector(table, workspace, host, clock);

    const auto top = collector.sampleTopProcesses(5);

    EXPECT_EQ(pidsOf(top.topCPU), (std::vector<int32_t> {50, 10, 40, 20, 30}));
    EXPECT_EQ(pidsOf(top.topMemory), (std::vector<int32_t> {50, 10, 40, 20, 30}));
}

// The second scan sees 10, 30, 20 and 30 ticks in one second, so shares of 10, 30, 20 and 30
// percent. Pids 20 and 40 tie for the lead and stay in list order, and pid 10 is cut. By memory,
// 10 and 40 tie at 300 and pid 20 is cut. The two lists are ranked and cut independently.
TEST_F(ProcessCollectorTest, ListsAreSortedLargestFirstAndCutToTheLimit)
{
    add(10, 1000, 300);
    add(20, 1000, 100);
    add(30, 1000, 200);
    add(40, 1000, 300);
    ProcessCollector collector(table, workspace, host, clock);
    collector.sampleTopProcesses(5);
    clock.advance(1);
    setTicks(10, 1010);
    setTicks(20, 1030);
    setTicks(30, 1020);
    setTicks(40, 1030);

    const auto top = collector.sampleTopProcesses(3);

    EXPECT_EQ(pidsOf(top.topCPU), (std::vector<int32_t> {20, 40, 30}));
    EXPECT_EQ(pidsOf(top.topMemory), (std::vector<int32_t> {10, 40, 30}));
    EXPECT_EQ(top.topMemory[0].memoryBytes, 300U);
}

// The limit trims the answer, not the scan. The next call finds the reading of 1000 ticks and gets
// 0.5 s over 1 s, or 50 percent; had the first call returned early, it would be zero.
TEST_F(ProcessCollectorTest, LimitZeroStillScansAndKeepsTheReadings)
{
    add(10, 1000);
    ProcessCollector collector(table, workspace, host, clock);

    const auto none = collector.sampleTopProcesses(0);
    EXPECT_TRUE(none.topCPU.empty());
    EXPECT_TRUE(none.topMemory.empty());

    clock.advance(1);
    setTicks(10, 1050);
    EXPECT_DOUBLE_EQ(collector.sampleTopProcesses(5).topCPU.at(0).cpuPercent, 50.0);
}

TEST_F(ProcessCollectorTest, FailedOrEmptyListEndsTheScanWithoutTouchingTheReadings)
{
    add(10, 1000);
    ProcessCollector collector(table, workspace, host, clock);
    collector.sampleTopProcesses(5);
    const auto saved = table.pids;

    // The first list is absent, standing for a failed read; the second was read but holds no pids.
    // Both must give the same empty result.
    for (const auto& list :
        {std::optional<std::vector<int32_t>> {}, std::optional {std::vector<int32_t> {}}}) {
        clock.advance(1);
        table.pids = list;
        EXPECT_EQ(collector.sampleTopProcesses(5), ProcessCollector::TopProcesses {});
    }

    // The share spans back to the last scan that read the list.
    clock.advance(1);
    table.pids = saved;
    setTicks(10, 1150);
    // 150 ticks are 1.5 s over the three seconds since the first scan, hence 50 percent. Cleared
    // readings would give zero, and moving only the scan time forward would give 150.
    EXPECT_DOUBLE_EQ(collector.sampleTopProcesses(5).topCPU.at(0).cpuPercent, 50.0);
}

// A scan asked to stop ends at the next process with nothing, and leaves the readings of the scan
// before as they were: the next scan measures its shares from those.
TEST_F(ProcessCollectorTest, StoppedScanEndsAtTheNextProcessAndKeepsTheReadingsBefore)
{
    for (int32_t pid = 10; pid < 20; ++pid)
        add(pid, 1000);
    ProcessCollector collector(table, workspace, host, clock);
    collector.sampleTopProcesses(20);

    std::stop_source stop;
    // Counts from the second scan on, as the hook is set after the first. The hook holds these
    // locals by reference, so they must outlive the scans below; the last scan calls it too, but
    // the count has passed 3 and no stop is requested again.
    int reads = 0;
    table.onUsageRead = [&](int32_t) {
        if (++reads == 3)
            stop.request_stop();
    };
    clock.advance(1);
    for (int32_t pid = 10; pid < 20; ++pid)
        setTicks(pid, 1050);
    EXPECT_EQ(collector.sampleTopProcesses(20, stop.get_token()), ProcessCollector::TopProcesses {});
    // The stop arrives while the third process is being read, and the scan notices it before
    // reading a fourth.
    EXPECT_EQ(reads, 3);

    // Half a second of processor time over the two seconds since the last whole scan.
    clock.advance(1);
    // No token is passed, so this scan runs to its end. Had the stopped scan kept what it read,
    // the first processes would already stand at 1050 ticks and show zero.
    const auto top = collector.sampleTopProcesses(20);
    ASSERT_EQ(top.topCPU.size(), 10U);
    for (const auto& process : top.topCPU)
        EXPECT_DOUBLE_EQ(process.cpuPercent, 25.0);
}

// The limit of 10 is larger than the number of processes added, so a pid missing from the result
// was left out by the scan and not by the cut.
TEST_F(ProcessCollectorTest, MemoryIsTheFootprintElseTheResidentSizeElseTheProcessIsLeftOut)
{
    add(10, 1000, 700);
    add(20, 1000);
    // With no usage reading, both the memory and the place in the ranking come from the task
    // reading: 900 puts pid 20 ahead of pid 10 with 700.
    table.processes[20].usage.reset();
    table.processes[20].task->residentSize = 900;
    add(30, 1000); // exited between the list and its reading
    table.processes[30].usage.reset();
    table.processes[30].task.reset();
    add(0, 1000); // identifiers of 0 or less are never listed
    add(-4, 1000);
    ProcessCollector collector(table, workspace, host, clock);

    const auto top = collector.sampleTopProcesses(10);

    EXPECT_EQ(pidsOf(top.topMemory), (std::vector<int32_t> {20, 10}));
    EXPECT_EQ(top.topMemory[0].memoryBytes, 900U);
    EXPECT_EQ(top.topMemory[1].memoryBytes, 700U);
}

TEST_F(ProcessCollectorTest, NameComesFromThePathThenTheShortNameThenThePid)
{
    struct Case {
        std::optional<std::string> path;
        std::optional<std::string> name;
        QString expected;
    };
    // The last part of the path wins, a trailing slash is ignored, and a path with no last part
    // falls through to the short name, then to the pid. Each undecodable byte becomes one
    // replacement character. The literal with the bad bytes is split because the "a" of "app"
    // would otherwise be read as another hex digit. The s suffix keeps the text after the zero
    // byte, so that the collector is the one to cut it.
    const Case cases[] = {
        {"/usr/bin/my app (beta)", "ignored", QStringLiteral("my app (beta)")},
        {"/opt/\xff\xfe"
         "app",
            std::nullopt, QStringLiteral("\uFFFD\uFFFDapp")},
        {"/usr/bin/tool\0rest"s, std::nullopt, QStringLiteral("tool")},
        {"/usr/lib/", std::nullopt, QStringLiteral("lib")},
        {"", "sh", QStringLiteral("sh")},
        {"/", "init (x)", QStringLiteral("init (x)")},
        {std::nullopt, "a) b (c", QStringLiteral("a) b (c")},
        {std::nullopt, "bad\xc3", QStringLiteral("bad\uFFFD")},
        {std::nullopt, std::nullopt, QStringLiteral("PID 77")},
        {std::nullopt, "", QStringLiteral("PID 77")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        table.pids = std::vector<int32_t> {77};
        table.processes[77] = FakeProcessTable::running(1, 1, "");
        table.processes[77].path = c.path;
        table.processes[77].name = c.name;
        ProcessCollector collector(table, workspace, host, clock);

        const auto top = collector.sampleTopProcesses(1);

        ASSERT_EQ(top.topCPU.size(), 1U);
        EXPECT_EQ(top.topCPU[0].name, c.expected);
        // The workspace lists no applications here, so the name is the process's own and no
        // identifier comes with it.
        EXPECT_FALSE(top.topCPU[0].bundleIdentifier.has_value());
    }
}

TEST_F(ProcessCollectorTest, RunningApplicationsNameTheirProcesses)
{
    add(10, 1000, 5, "/usr/bin/gnome-terminal-server");
    add(20, 1000, 4, "/usr/lib/firefox/firefox");
    add(30, 1000, 3, "/usr/bin/empty-named");
    add(40, 1000, 2, "/usr/bin/nameless");
    add(50, 1000, 1, "/usr/bin/twice");
    // An absent name falls back to the desktop file's name without its suffix, as for pid 20. An
    // empty name does not, and the whole entry is passed over, identifier included; the same goes
    // for pid 40, which has neither name nor path. When a pid appears twice the later entry
    // replaces the earlier one entirely, so "first" does not linger as the identifier of "Second".
    workspace.applications = {
        {10, QStringLiteral("Terminal"), QStringLiteral("/usr/share/applications/org.gnome.Terminal.desktop"),
            QStringLiteral("org.gnome.Terminal")},
        {20, std::nullopt, QStringLiteral("/usr/share/applications/firefox-esr.desktop"), std::nullopt},
        {30, QString(), QStringLiteral("/usr/share/applications/x.desktop"), QStringLiteral("x")},
        {40, std::nullopt, std::nullopt, QStringLiteral("y")},
        {50, QStringLiteral("First"), std::nullopt, QStringLiteral("first")},
        {50, QStringLiteral("Second"), std::nullopt, std::nullopt},
    };
    ProcessCollector collector(table, workspace, host, clock);

    // Memory falls from 5 to 1 in the order of adding, which fixes the row order that the checks
    // by index depend on.
    const auto rows = collector.sampleTopProcesses(5).topMemory;

    ASSERT_EQ(rows.size(), 5U);
    EXPECT_EQ(rows[0].name, QStringLiteral("Terminal"));
    EXPECT_EQ(rows[0].bundleIdentifier, QStringLiteral("org.gnome.Terminal"));
    EXPECT_EQ(rows[1].name, QStringLiteral("firefox-esr"));
    EXPECT_EQ(rows[1].bundleIdentifier, std::nullopt);
    EXPECT_EQ(rows[2].name, QStringLiteral("empty-named"));
    EXPECT_EQ(rows[2].bundleIdentifier, std::nullopt);
    EXPECT_EQ(rows[3].name, QStringLiteral("nameless"));
    EXPECT_EQ(rows[3].bundleIdentifier, std::nullopt);
    EXPECT_EQ(rows[4].name, QStringLiteral("Second"));
    EXPECT_EQ(rows[4].bundleIdentifier, std::nullopt);
}

// A pid of 1 or less and the program's own pid are protected under any name. Other pids go by the
// complete name with its case: "finder" and "pipewire-pulse" do not match, though "Finder" and
// "pipewire" do.
TEST_F(ProcessCollectorTest, ProtectionByPidOwnProcessAndExactName)
{
    struct Case {
        int32_t pid;
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {1, "bash", true},
        {0, "bash", true},
        {-7, "bash", true},
        {4242, "mireval", true}, // the program itself
        {300, "Finder", true},
        {300, "finder", false},
        {300, "gnome-shell", true},
        {300, "Xwayland", true},
        {300, "systemd", true},
        {300, "pipewire", true},
        {300, "pipewire-pulse", false},
        {2, "bash", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProcessCollector::isProtected(c.pid, QString::fromUtf8(c.name), host.pid), c.expected);
    }
    // Pins the size at 33 names, so adding or removing one makes this fail until the sum is
    // changed too.
    EXPECT_EQ(ProcessCollector::protectedProcessNames().size(), 19 + 14);
}

// A name cannot reorder itself into another on screen; whether it is protected goes by the name
// itself.
TEST_F(ProcessCollectorTest, NamesShowTheirBidiControlsAsReplacementCharacters)
{
    add(10, 1000, 4, "/tmp/\u202Ertl-gnp.exe\u202C-x");
    add(20, 1000, 3, "/usr/bin/X\u200Eorg");
    add(30, 1000, 2, "/usr/bin/Xorg");
    add(40, 1000, 1, "/usr/bin/app");
    add(50, 1000, 0, "/usr/bin/Xorg\u200B");
    // Gives pid 40 its name through an application, to show that those names are cleaned in the
    // same way as names from a path.
    workspace.applications
        = {{40, QStringLiteral("\u2067Files\u2069"), std::nullopt, QStringLiteral("files")}};
    ProcessCollector collector(table, workspace, host, clock);

    const auto rows = collector.sampleTopProcesses(5).topMemory;

    ASSERT_EQ(rows.size(), 5U);
    EXPECT_EQ(rows[0].name, QStringLiteral("\uFFFDrtl-gnp.exe\uFFFD-x"));
    EXPECT_EQ(rows[1].name, QStringLiteral("X\uFFFDorg"));
    // Judging the name with its control character dropped would find "Xorg" and protect this
    // process.
    EXPECT_FALSE(rows[1].isProtected);
    EXPECT_EQ(rows[2].name, QStringLiteral("Xorg"));
    EXPECT_TRUE(rows[2].isProtected);
    EXPECT_EQ(rows[3].name, QStringLiteral("\uFFFDFiles\uFFFD"));
    // Looks like the protected Xorg but for the zero-width space, which shows.
    EXPECT_EQ(rows[4].name, QStringLiteral("Xorg\uFFFD"));
    EXPECT_FALSE(rows[4].isProtected);
}

TEST_F(ProcessCollectorTest, RowsCarryTheIconOfTheirApplication)
{
    add(10, 1000, 3, "/usr/bin/gnome-terminal-server");
    add(20, 1000, 2, "/usr/bin/btop");
    add(30, 1000, 1, "/usr/bin/plain");
    workspace.applications = {{10, QStringLiteral("Terminal"), std::nullopt,
        QStringLiteral("org.gnome.Terminal"), QStringLiteral("utilities-terminal")}};
    // Icons of executables are looked up by full path. The terminal has one here as well, to show
    // that the application's own icon goes first.
    workspace.executableIcons = {{QStringLiteral("/usr/bin/btop"), QStringLiteral("btop")},
        {QStringLiteral("/usr/bin/gnome-terminal-server"), QStringLiteral("another")}};
    ProcessCollector collector(table, workspace, host, clock);

    const auto rows = collector.sampleTopProcesses(5).topMemory;

    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].iconName, QStringLiteral("utilities-terminal")); // its application's
    EXPECT_EQ(rows[1].iconName, QStringLiteral("btop")); // its executable's
    EXPECT_EQ(rows[2].iconName, std::nullopt);
}

// Three grounds side by side: the program's own pid, a protected name taken from the end of the
// path, and neither.
TEST_F(ProcessCollectorTest, RowsCarryTheirProtection)
{
    add(host.pid, 1000, 3, "/usr/local/bin/mireval");
    add(500, 1000, 2, "/usr/lib/systemd/systemd");
    add(600, 1000, 1, "/usr/bin/vim");
    ProcessCollector collector(table, workspace, host, clock);

    const auto rows = collector.sampleTopProcesses(5).topMemory;

    ASSERT_EQ(rows.size(), 3U);
    EXPECT_TRUE(rows[0].isProtected);
    EXPECT_TRUE(rows[1].isProtected);
    EXPECT_FALSE(rows[2].isProtected);
}

TEST_F(ProcessCollectorTest, ProtectedProcessIsNeverSignalled)
{
    add(1, 1000);
    add(host.pid, 1000);
    // The table knows pid 300 as "tool", yet the row below calls it "Dock". The refusal therefore
    // rests on the name in the row, which is also the name the error shows.
    add(300, 1000);
    ProcessCollector collector(table, workspace, host, clock);
    collector.sampleTopProcesses(5);

    for (const bool force : {false, true}) {
        for (const auto& target : {row(1, QStringLiteral("anything")),
                 row(host.pid, QStringLiteral("mireval")), row(300, QStringLiteral("Dock"))}) {
            const auto error = collector.terminate(target, force);
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(*error, ProcessActionError::protectedProcess(target.name));
        }
    }
    // The refusal comes before both routes, so neither a polite quit nor a signal may have been
    // asked for, with or without force.
    EXPECT_TRUE(table.signalRequests.empty());
    EXPECT_TRUE(workspace.terminateRequests.empty());
    EXPECT_EQ(ProcessActionError::protectedProcess(QStringLiteral("Dock")).errorDescription(),
        QStringLiteral("出于系统安全保护，不允许终止核心进程 “Dock”。"));
}

// Protection is worked out again from the pid and name when terminate is called. A row whose flag
// says protected while those two do not is therefore still acted on.
TEST_F(ProcessCollectorTest, StoredProtectionFlagIsNotTrusted)
{
    add(300, 1000);
    scanned.emplace(table, workspace, host, clock);
    auto claimed = scanned->sampleTopProcesses(5).topCPU.at(0);
    claimed.isProtected = true;

    EXPECT_EQ(scanned->terminate(claimed, false), std::nullopt);
    EXPECT_EQ(table.signalRequests.size(), 1U);
}

TEST_F(ProcessCollectorTest, SignalsKillWithForceElsePoliteQuitThenTerm)
{
    add(300, 1000, 1, "/usr/bin/vim", 777);
    scanned.emplace(table, workspace, host, clock);
    const auto vim = scanned->sampleTopProcesses(5).topCPU.at(0);

    // Force skips the workspace altogether and goes straight to the signal.
    EXPECT_EQ(scanned->terminate(vim, true), std::nullopt);
    EXPECT_TRUE(workspace.terminateRequests.empty());

    // An accepted quit request ends the matter, so this call adds nothing to the signals. Once the
    // workspace declines, the next call falls back to SIGTERM.
    workspace.quits = true;
    EXPECT_EQ(scanned->terminate(vim, false), std::nullopt);

    workspace.quits = false;
    EXPECT_EQ(scanned->terminate(vim, false), std::nullopt);

    // Two gentle calls made two quit requests, but only one of them led to a signal. The start
    // time of 777 travels from the scan through the row into both signals.
    EXPECT_EQ(workspace.terminateRequests, (std::vector<int32_t> {300, 300}));
    EXPECT_EQ(table.signalRequests,
        (std::vector<FakeProcessTable::SignalRequest> {{300, 777, SIGKILL}, {300, 777, SIGTERM}}));
}

// The error keeps the pid, the error number and the system's own wording, so the expectation
// depends on the English text for EPERM.
TEST_F(ProcessCollectorTest, RefusedSignalReportsTheSystemText)
{
    add(321, 1000);
    table.signalErrors[321] = EPERM;
    ProcessCollector collector(table, workspace, host, clock);
    collector.sampleTopProcesses(5);

    const auto error = collector.terminate(row(321, QStringLiteral("sshd")), false);

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(
        *error, ProcessActionError::failedToSignal(321, EPERM, QStringLiteral("Operation not permitted")));
    EXPECT_EQ(error->errorDescription(), QStringLiteral("无法终止进程 (PID 321)：Operation not permitted"));
}

// A row names the process its scan read, whatever the pid names by the time it is acted on: a
// confirmation may wait on screen while scans come and go. The table is asked for that process
// (its pid and start time) and no other, and tells whether it is still the one running.
TEST_F(ProcessCollectorTest, RowReachesOnlyTheProcessItsScanRead)
{
    const struct {
        const char* what;
        // Run between the scan that made the row and the call to terminate, which is why each
        // change is stored as a function and not applied while the cases are built.
        std::function<void()> meanwhile;
    } cases[] = {
        {"same process, scans since", [this] { scanAgain(2); }},
        {"pid reused, no scan since",
            [this] { table.processes[300] = FakeProcessTable::running(5, 1, "/usr/bin/bash", 200); }},
        {"pid reused, two scans since",
            [this] {
                // The new process has start time 200. After two more scans the collector's latest
                // reading of pid 300 is this one, so a start time looked up at that point, and not
                // taken from the row, would name the wrong process.
                table.processes[300] = FakeProcessTable::running(5, 1, "/usr/bin/bash", 200);
                scanAgain(2);
            }},
        {"gone", [this] { table.processes.erase(300); }},
        {"the process ran another program since (same pid and start time)",
            [this] { table.processes[300].program = ProcessTable::Program {.name = "/usr/bin/nano"}; }},
    };
    for (const auto& c : cases) {
        for (const bool force : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (force ? ", forced" : ", gentle"));
            const std::vector<ProcessSnapshot> rows = scanVimAfresh();
            ASSERT_EQ(rows.size(), 1U);
            const ProcessSnapshot vim = rows.front();
            EXPECT_EQ(vim.startTime, 100U);

            c.meanwhile();
            // The outcome is not checked, as this test is about what the table is asked. The
            // gentle call reaches a signal too, because the workspace does not accept the quit.
            scanned->terminate(vim, force);
            // The request is the same in all five cases, even when the process is gone: the
            // collector passes on the row's pid and start time and leaves the decision to the
            // table.
            EXPECT_EQ(table.signalRequests,
                (std::vector<FakeProcessTable::SignalRequest> {{300, 100, force ? SIGKILL : SIGTERM}}));
            // ...running the program the row showed, whatever runs there now.
            ASSERT_EQ(table.signalPrograms.size(), 1U);
            EXPECT_EQ(table.signalPrograms.front(), vim.program);
            // Makes sure the comparison above concerns a real program and not an absent one.
            EXPECT_TRUE(vim.program.has_value());
        }
    }
}

// What the table answers is what the user is told: nothing once the signal went out, else the
// reason it gave.
TEST_F(ProcessCollectorTest, TheTablesAnswerIsTheOutcome)
{
    // An answer of 0 means the signal went out. A process that has already gone is reported as an
    // error, not counted as success.
    const struct {
        int32_t answer;
        std::optional<ProcessActionError> outcome;
    } cases[] = {
        {0, std::nullopt},
        {ESRCH, ProcessActionError::failedToSignal(300, ESRCH, QStringLiteral("No such process"))},
        {EPERM, ProcessActionError::failedToSignal(300, EPERM, QStringLiteral("Operation not permitted"))},
    };
    for (const auto& c : cases) {
        for (const bool force : {true, false}) {
            SCOPED_TRACE(std::to_string(c.answer) + (force ? ", forced" : ", gentle"));
            const std::vector<ProcessSnapshot> rows = scanVimAfresh();
            ASSERT_EQ(rows.size(), 1U);
            // Has to follow scanVimAfresh, which replaces the table and would wipe the answer.
            table.signalErrors[300] = c.answer;
            EXPECT_EQ(scanned->terminate(rows.front(), force), c.outcome);
        }
    }
}

// Times are in nanoseconds here and the elapsed time in seconds: 500,000,000 ns over 1 s is 50
// percent. The lower bound of 0.05 s is excluded and the upper bound of 30 s included, with a
// value just past each one to pin that down.
TEST(ProcessCollectorRules, ComputeCPUPercent)
{
    struct Case {
        uint64_t previous;
        uint64_t current;
        double elapsed;
        double expected;
    };
    // NaN compares false with everything, so a check that merely rejects values outside the bounds
    // would let it through into the division.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, 500'000'000, 1.0, 50.0},
        {0, 500'000'000, 0.05, 0.0},
        {0, 500'000'000, 0.0500001, 500'000'000 / (0.0500001 * 1e9) * 100},
        {0, 3'000'000'000, 30.0, 10.0},
        {0, 3'000'000'000, 30.0000001, 0.0},
        {10, 5, 1.0, 0.0},
        {7, 7, 1.0, 0.0},
        {0, 1, nan, 0.0},
        {0, 1, -1.0, 0.0},
        {0, 1, std::numeric_limits<double>::infinity(), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_DOUBLE_EQ(ProcessCollector::computeCPUPercent(c.previous, c.current, c.elapsed), c.expected);
    }
    // Over a longer window where the caller asks for one (an alert's breach).
    EXPECT_DOUBLE_EQ(ProcessCollector::computeCPUPercent(0, 6'000'000'000, 60.0, 65.0), 10.0);
    // The fourth argument takes the place of the 30-second limit. At 65.5 s the share would be
    // about 9.2 percent, but the window is over and the result is zero.
    EXPECT_DOUBLE_EQ(ProcessCollector::computeCPUPercent(0, 6'000'000'000, 65.5, 65.0), 0.0);
}

// Whole multiples of the denominator are converted first and the remainder separately: 7 ticks at
// 125/3 give 2 × 125 = 250, plus 125 / 3 = 41, so 291. This keeps the intermediate product small:
// 3 × 10^17 ticks become 10^17 × 125, which still fits in 64 bits. A result that is itself too
// large wraps around, as unsigned arithmetic does.
TEST(ProcessCollectorRules, MachTicksToNanosecondsSplitsByTheDenominator)
{
    struct Case {
        uint64_t ticks;
        uint64_t numer;
        uint64_t denom;
        uint64_t expected;
    };
    const Case cases[] = {
        {1000, 1, 1, 1000}, {7, 125, 3, 291}, // 125 × 2 + 125 × 1 / 3
        {5, 3, 0, 15}, // a zero denominator counts as 1
        {250, 10'000'000, 1, 2'500'000'000},
        {300'000'000'000'000'000, 125, 3, 12'500'000'000'000'000'000U}, // ticks × numer alone would overflow
        {std::numeric_limits<uint64_t>::max(), 2, 1, std::numeric_limits<uint64_t>::max() - 1}, // wraps
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessCollector::machTicksToNanoseconds(c.ticks, c.numer, c.denom), c.expected) << c.ticks;
}

// The count lies between zero and the capacity: a failure or an unusable capacity gives 0, and 12
// pids reported for room for 10 give 10, so a caller using it as a length stays inside its buffer.
TEST(ProcessCollectorRules, NormalizePIDCount)
{
    struct Case {
        int32_t returned;
        int64_t capacity;
        int64_t expected;
    };
    const Case cases[] = {{0, 10, 0}, {-1, 10, 0}, {5, 0, 0}, {5, -3, 0}, {5, 10, 5}, {12, 10, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(ProcessCollector::normalizePIDCount(c.returned, c.capacity), c.expected) << c.returned;
}

} // namespace
