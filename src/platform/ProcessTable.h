#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

// The machine's processes: the list, what each has used, its executable and name,
// and signals. Every per-process call may fail because the process ended meanwhile.
//
// A process is identified by its pid together with its start time: a pid is reused
// after its process ends, the start time tells the two apart.
class ProcessTable {
public:
    // What the process has used so far, with its memory as the footprint it is charged
    // for (its private memory, swapped-out pages included).
    struct ResourceUsage {
        uint64_t ticks = 0; // processor time in user plus system mode, in timebase ticks
        uint64_t physicalFootprint = 0; // bytes
        uint64_t startTime = 0; // when the process started, in the system's own unit
        bool operator==(const ResourceUsage&) const = default;
    };

    // The plainer record: the same processor time and the resident size.
    struct TaskInfo {
        uint64_t ticks = 0;
        uint64_t residentSize = 0; // bytes
        uint64_t startTime = 0;
        bool operator==(const TaskInfo&) const = default;
    };

    // Nanoseconds per tick as numer / denom.
    struct Timebase {
        uint32_t numer = 1;
        uint32_t denom = 1;
        bool operator==(const Timebase&) const = default;
    };

    // The program a process runs: its executable file, by device and inode, which an exec
    // replaces while the pid and the start time stay. Where the file cannot be read (another
    // user's process, or one that made itself undumpable) its short name stands in.
    struct Program {
        uint64_t device = 0;
        uint64_t inode = 0;
        std::string name; // only without the file
        bool operator==(const Program&) const = default;
    };

    virtual ~ProcessTable() = default;

    // Fills `pids` with the identifiers of all processes, reusing its storage. False (and
    // `pids` empty) when the list cannot be read.
    virtual bool listAllPids(std::vector<int32_t>& pids) = 0;

    // Nothing when the process is gone, unreadable, a kernel thread or already exited. A process
    // whose main thread has exited while others run has not: it is read through its threads.
    virtual std::optional<ResourceUsage> resourceUsage(int32_t pid) = 0;
    virtual std::optional<TaskInfo> taskInfo(int32_t pid) = 0;

    // The bytes of the executable's path and of the process's short name, in no particular
    // encoding; nothing when they cannot be read.
    virtual std::optional<std::string> path(int32_t pid) = 0;
    virtual std::optional<std::string> name(int32_t pid) = 0;
    // Nothing when the process is gone.
    virtual std::optional<Program> program(int32_t pid) = 0;

    virtual Timebase timebase() const = 0;

    // Sends `signal` to the process `pid` only while it is still the process that started
    // at `startTime`, still runs `program` (as program() read it; nothing sends no signal) and has
    // not exited; returns 0 when the signal was delivered, else the error number (ESRCH when the
    // process is gone, has exited unreaped, runs another program, or the pid now names another
    // process). May be called from another thread than the scans.
    virtual int32_t sendSignal(
        int32_t pid, uint64_t startTime, const std::optional<Program>& program, int32_t signal)
        = 0;

    // The system's text for an error number, in the C locale (never the user's).
    virtual QString errorText(int32_t errorNumber) const = 0;
};
