#pragma once

#include <span>

#include <locale.h>

#include "platform/ProcessTable.h"
#include "platform/linux/LinuxRoots.h"
#include "platform/linux/ProcPidParser.h"

// The process table from /proc/<pid>: stat for the processor time and the start time,
// status for the footprint (anonymous resident memory plus swap), statm for the resident
// size, exe and comm for the names. Files are opened relative to one handle of /proc and
// read into small buffers on the stack. Kernel threads and exited processes count as
// unreadable. Signals go through a pidfd where the kernel has them.
class LinuxProcessTable final : public ProcessTable {
public:
    explicit LinuxProcessTable(const LinuxRoots& roots = {});
    ~LinuxProcessTable() override;
    LinuxProcessTable(const LinuxProcessTable&) = delete;
    LinuxProcessTable& operator=(const LinuxProcessTable&) = delete;

    bool listAllPids(std::vector<int32_t>& pids) override;
    std::optional<ResourceUsage> resourceUsage(int32_t pid) override;
    std::optional<TaskInfo> taskInfo(int32_t pid) override;
    std::optional<std::string> path(int32_t pid) override;
    std::optional<std::string> name(int32_t pid) override;
    Timebase timebase() const override { return m_timebase; }
    int32_t sendSignal(int32_t pid, uint64_t startTime, int32_t signal) override;
    QString errorText(int32_t errorNumber) const override;

private:
    // The stat of a process that is still running and is no kernel thread.
    std::optional<ProcPidParser::Stat> readLiveStat(int32_t pid, std::span<char> buffer) const;
    std::optional<ProcPidParser::Stat> readStat(int32_t pid, std::span<char> buffer) const;
    std::optional<std::string_view> readFile(int32_t pid, const char* file, std::span<char> buffer) const;
    std::optional<ProcPidParser::StatusMemory> readStatus(int32_t pid) const;
    int openFile(int32_t pid, const char* file) const;

    int m_procFd = -1;
    int m_listFd = -1;
    uint64_t m_pageSize = 4096;
    Timebase m_timebase;
    locale_t m_cLocale = nullptr;
};
