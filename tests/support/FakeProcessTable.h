#pragma once

#include <functional>
#include <map>

#include "platform/ProcessTable.h"

// A process table scripted per pid. A pid with no entry in `processes` is gone. Signal
// requests are recorded and answered from `signalErrors`, else by the real table's rule:
// ESRCH unless the process is there with the given start time and, where the request names one,
// program.
class FakeProcessTable final : public ProcessTable {
public:
    struct Process {
        std::optional<ResourceUsage> usage;
        std::optional<TaskInfo> task;
        std::optional<std::string> path;
        std::optional<std::string> name;
        std::optional<Program> program;
    };

    struct SignalRequest {
        int32_t pid = 0;
        uint64_t startTime = 0;
        int32_t signal = 0;
        bool operator==(const SignalRequest&) const = default;
    };

    // A running process with the usual readings; its program is its path.
    static Process running(uint64_t ticks, uint64_t footprint, std::string path, uint64_t startTime = 1);

    bool listAllPids(std::vector<int32_t>& out) override;
    std::optional<ResourceUsage> resourceUsage(int32_t pid) override;
    std::optional<TaskInfo> taskInfo(int32_t pid) override;
    std::optional<std::string> path(int32_t pid) override;
    std::optional<std::string> name(int32_t pid) override;
    Timebase timebase() const override { return base; }
    std::optional<Program> program(int32_t pid) override;
    int32_t sendSignal(
        int32_t pid, uint64_t startTime, const std::optional<Program>& program, int32_t signal) override;
    QString errorText(int32_t errorNumber) const override;

    // The list in its order; nothing makes the list fail.
    std::optional<std::vector<int32_t>> pids = std::vector<int32_t> {};
    std::map<int32_t, Process> processes;
    Timebase base {1, 1};
    std::map<int32_t, int32_t> signalErrors;
    std::vector<SignalRequest> signalRequests; // every call, delivered or not
    std::vector<std::optional<Program>> signalPrograms; // the program each call named
    int listCalls = 0;
    // Called on every reading of a process's usage, before it is answered: what happens
    // elsewhere while a scan runs.
    std::function<void(int32_t pid)> onUsageRead;
};
