#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>

#include "collectors/ProcessActionError.h"
#include "models/ProcessSnapshot.h"
#include "platform/Workspace.h"

class Clock;
class HostInfo;
class ProcessTable;

// Scans every process, gives each a processor share since the previous scan and its
// memory, and returns the busiest and the largest. Also the rule of which processes may
// never be ended, and the ending itself.
//
// Scans run on one thread at a time; terminate() may run on another thread meanwhile.
class ProcessCollector {
public:
    struct TopProcesses {
        std::vector<ProcessSnapshot> topCPU;
        std::vector<ProcessSnapshot> topMemory;
        bool operator==(const TopProcesses&) const = default;
    };

    ProcessCollector(ProcessTable& table, Workspace& workspace, HostInfo& host, Clock& clock);

    // The longest time between two scans over which a share is measured, in seconds.
    static constexpr double shareInterval = 30.0;

    // One scan; each list at most `limit` long (`limit` must not be negative). Never fails:
    // what cannot be read is left out. A scan asked to `stop` ends at the next process with
    // nothing, and the scan before stays the one the next measures its shares from. Shares are
    // measured from the scan before when it is at most `longestInterval` seconds old, else 0.
    TopProcesses sampleTopProcesses(
        int64_t limit, const std::stop_token& stop = {}, double longestInterval = shareInterval);

    // Ends `process` (its pid, start time, program and name count): SIGKILL with `force`, else a polite
    // quit of its application, falling back to SIGTERM. Nothing on success, which only means
    // that the request was delivered. Only the process the row's scan read gets a signal: a
    // pid that now names another process, or none, or a process that has run another program
    // since, fails as no such process.
    std::optional<ProcessActionError> terminate(const ProcessSnapshot& process, bool force);

    // The image of a row's application icon (Workspace::iconImage). Slow, and unlike the scans
    // safe on any thread at any time.
    std::optional<Workspace::IconImage> applicationIconImage(
        const QString& iconName, const QString& themeName, int pixels) const;

    static const QSet<QString>& protectedProcessNames();
    // True for pid 1 or less, the program itself (`ownPid`) and the protected names
    // (exact, case-sensitive).
    static bool isProtected(int32_t pid, const QString& name, int32_t ownPid);

    static int64_t normalizePIDCount(int32_t returnedCount, int64_t bufferCapacity);
    static uint64_t machTicksToNanoseconds(uint64_t ticks, uint64_t numer, uint64_t denom);
    static double computeCPUPercent(uint64_t previousNanos, uint64_t currentNanos, double elapsedSeconds,
        double longestInterval = shareInterval);

private:
    struct PreviousSample {
        int32_t pid = 0;
        uint64_t cpuNanoseconds = 0;
        double timestamp = 0;
    };

    // A process read in the current scan; its name is resolved only if it is kept.
    struct Candidate {
        int32_t pid = 0;
        double cpuPercent = 0;
        uint64_t memoryBytes = 0;
        uint64_t startTime = 0;
    };

    struct Application {
        QString name;
        std::optional<QString> bundleIdentifier;
        std::optional<QString> iconName;
    };

    void loadApplications();
    static const PreviousSample* find(const std::vector<PreviousSample>& samples, int32_t pid);
    ProcessSnapshot makeRow(const Candidate& candidate);
    // From the executable's path (empty when it cannot be read), else the short name, else the pid.
    QString resolveProcessName(int32_t pid, const QString& executable);

    ProcessTable& m_table;
    Workspace& m_workspace;
    HostInfo& m_host;
    Clock& m_clock;
    uint64_t m_timebaseNumer = 1;
    uint64_t m_timebaseDenom = 1;

    // Sorted by pid.
    std::vector<PreviousSample> m_previousSamples;

    // Scratch of the scans, kept to reuse its storage.
    std::vector<int32_t> m_pids;
    std::vector<PreviousSample> m_nextSamples;
    std::vector<Candidate> m_candidates;
    std::vector<uint32_t> m_order;
    QHash<int32_t, Application> m_applications;
};
