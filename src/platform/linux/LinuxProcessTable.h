#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include <locale.h>

#include "platform/ProcessTable.h"
#include "platform/linux/LinuxMeminfo.h"
#include "platform/linux/LinuxRoots.h"
#include "platform/linux/ProcPidParser.h"

// The process table from /proc/<pid>: stat for the processor time and the start time,
// statm for the resident size and the anonymous part of it, status for the swapped-out part
// of the footprint (anonymous resident memory plus swap), exe and comm for the names. Kernel
// threads and exited processes count as unreadable. A process whose main thread has exited
// (pthread_exit in main) shows that thread as a zombie while its other threads run on: it is
// alive, with the time of all its threads from its own stat and its memory and executable from a
// running thread's files under task/. Signals go through a pidfd where the
// kernel has them, and never from a table over a recorded tree.
//
// Scans are cheap: the stat and statm files of every listed process stay open from one scan to
// the next and are read again in place. Such a descriptor belongs to the process that was
// there when it was opened: once that process is gone it reads as ESRCH, never as a later
// process under the same pid, which is then opened afresh. Past the descriptor budget files
// are opened, read and closed each time. A kernel thread, never readable, is read once and then
// skipped while its pid stays listed under the same /proc entry (a pid reused between two
// listings shows as a new entry). The status file, dear to build, is read only while
// the machine has swap in use (or its use cannot be read); otherwise every process's swapped
// part is 0 and statm gives the rest.
class LinuxProcessTable final : public ProcessTable {
public:
    // `descriptorBudget` bounds the descriptors kept open between scans; without one it is
    // what the descriptor limit leaves beyond a reserve for the rest of the program. Given
    // `sharedMeminfo` (the one the memory readings come from, which must outlive the table), a scan
    // takes the swap figures from its read of the same tick instead of reading the file again.
    explicit LinuxProcessTable(const LinuxRoots& roots = {},
        std::optional<std::size_t> descriptorBudget = std::nullopt, LinuxMeminfo* sharedMeminfo = nullptr);
    ~LinuxProcessTable() override;
    LinuxProcessTable(const LinuxProcessTable&) = delete;
    LinuxProcessTable& operator=(const LinuxProcessTable&) = delete;

    bool listAllPids(std::vector<int32_t>& pids) override;
    std::optional<ResourceUsage> resourceUsage(int32_t pid) override;
    std::optional<TaskInfo> taskInfo(int32_t pid) override;
    std::optional<std::string> path(int32_t pid) override;
    std::optional<std::string> name(int32_t pid) override;
    std::optional<Program> program(int32_t pid) override;
    Timebase timebase() const override { return m_timebase; }
    int32_t sendSignal(
        int32_t pid, uint64_t startTime, const std::optional<Program>& program, int32_t signal) override;
    QString errorText(int32_t errorNumber) const override;

    // Raises the process's soft limit of open descriptors to its hard limit, so that the
    // default budget can keep every process's files open. Call once at start-up, before
    // building a table. False when the limit could not be changed.
    static bool raiseDescriptorLimit();

    // The descriptors held open between scans now (for tests and benchmarks).
    std::size_t heldDescriptors() const { return m_held; }

private:
    // The stat counters that any change of a process's anonymous memory moves: it grows only
    // through page faults (counted even when another process causes them) and shrinks only with
    // its resident size, whose file-backed part in turn grows only through faults. (The one
    // exception, a probe set in its code that swaps a file page for an anonymous one, moves a
    // page or two from one part to the other.)
    struct MemoryMark {
        uint64_t minorFaults = 0;
        uint64_t majorFaults = 0;
        uint64_t virtualSize = 0;
        uint64_t residentPages = 0;
        bool operator==(const MemoryMark&) const = default;
    };

    // A pid of the latest list with the inode number of its /proc entry, which a process that
    // takes the pid over gets anew.
    struct Listed {
        int32_t pid = 0;
        uint64_t entry = 0;
        bool operator<(const Listed& other) const { return pid < other.pid; }
    };

    // The files kept open of one listed process, -1 where not (yet) open, and its anonymous
    // pages as last read from statm with the counters of the stat read just before.
    struct OpenProcess {
        int32_t pid = 0;
        uint64_t entry = 0;
        int stat = -1;
        int statm = -1;
        std::optional<MemoryMark> mark {};
        uint64_t anonymousPages = 0;
        bool kernelThread = false; // seen as one under this entry: nothing more to read
    };

    // What tells whether the processes are those of the last list: the number of processes and
    // the pid handed out last.
    struct ProcessSet {
        uint64_t processes = 0;
        int64_t lastPid = 0;
        bool operator==(const ProcessSet&) const = default;
    };
    // Of the live /proc only (a recorded tree changes without telling); nothing when it cannot
    // be read.
    std::optional<ProcessSet> processSet();
    bool listPids();
    // The stat of a process that is still running and is no kernel thread.
    std::optional<ProcPidParser::Stat> readLiveStat(int32_t pid, std::span<char> buffer);
    std::optional<ProcPidParser::Stat> readStat(int32_t pid, std::span<char> buffer) const;
    std::optional<std::string_view> readFile(int32_t pid, const char* file, std::span<char> buffer) const;
    // A file of a listed process through its kept descriptor, opened (and kept, within the
    // budget) when there is none; any other pid is opened, read and closed.
    std::optional<std::string_view> readKept(int32_t pid, bool statm, std::span<char> buffer);
    std::optional<ProcPidParser::StatusMemory> readStatus(int32_t pid, const char* file = "status") const;
    // A thread of `pid` other than its main one that has not exited; nothing when there is none.
    std::optional<int32_t> runningThread(int32_t pid) const;
    // Whether the main thread of `pid` has exited. Only then are its files read from another
    // thread: a process whose executable is hidden (another user's, pid 1 of a container) hides
    // it on every thread, and listing its threads each scan costs more than its whole row.
    bool mainThreadExited(int32_t pid);
    // Where the files of a process whose main thread has exited are read: "task/<tid>/<file>"
    // of a running thread; empty when none runs.
    std::string threadFile(int32_t pid, const char* file) const;
    // From statm, or again the last reading while the counters of `stat` say it still holds.
    std::optional<uint64_t> anonymousBytes(int32_t pid, const ProcPidParser::Stat& stat);
    int openFile(int32_t pid, const char* file) const;
    OpenProcess* findOpen(int32_t pid);
    void closeFiles(OpenProcess& process);
    void keepListed();
    void refreshSwapInUse();

    int m_procFd = -1;
    int m_listFd = -1;
    int m_loadavgFd = -1;
    // The processes as of the last full list, when they could be told.
    std::optional<ProcessSet> m_listedSet;
    uint64_t m_pageSize = 4096;
    Timebase m_timebase;
    locale_t m_cLocale = nullptr;

    // Sorted by pid: the processes of the latest list.
    std::vector<OpenProcess> m_open;
    std::vector<OpenProcess> m_nextOpen; // scratch of keepListed()
    // The latest list, taken again while the processes are the same.
    std::vector<Listed> m_listed;
    std::size_t m_budget = 0;
    std::size_t m_held = 0;
    std::optional<LinuxMeminfo> m_ownMeminfo; // without a shared one
    LinuxMeminfo& m_meminfo;
    bool m_readStatus = true;
    // Whether the table reads the running machine's own /proc (not a recorded tree): only then
    // are its pids processes a signal reaches.
    bool m_readsLiveProc;
};
