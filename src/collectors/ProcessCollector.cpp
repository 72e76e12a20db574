/*
 * Ranks the running processes by processor share and by memory, and ends one on request. A scan
 * reads usage pid by pid, measures each share against the samples of the scan before, ranks small
 * candidate records, and only then resolves names, icons and protection for the rows it returns.
 * The samples carry over between scans, so a first scan reports every share as 0. A row also
 * carries the start time and program read for it, which terminate() hands back to the table so
 * that a signal is tied to that process.
 */
#include "collectors/ProcessCollector.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>
#include <numeric>
#include <string_view>

#include "models/DisplayName.h"
#include "models/NumberText.h"
#include "platform/Clock.h"
#include "platform/HostInfo.h"
#include "platform/ProcessTable.h"
#include "platform/Workspace.h"

namespace {

// The last component of a path, as a file URL names it (a trailing slash does not count).
QString lastPathComponent(const QString& path)
{
    // Stops at length 1, so "/usr/bin/" gives "bin" while "/" survives the loop and gives an empty
    // component, which resolveProcessName() tests for. Without any slash, lastIndexOf() is -1 and
    // the whole text is taken.
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    const QStringView trimmed = QStringView(path).first(end);
    return trimmed.sliced(trimmed.lastIndexOf(u'/') + 1).toString();
}

QString withoutPathExtension(const QString& component)
{
    // Only the last extension goes, "a.tar.gz" becoming "a.tar"; a name that merely starts with a
    // dot, such as ".tool", stays whole.
    const qsizetype dot = component.lastIndexOf(u'.');
    return dot > 0 ? component.first(dot) : component;
}

// The bytes before the first zero byte, as UTF-8 (invalid sequences become U+FFFD).
QString decodeUpToZero(std::string_view bytes)
{
    // Without a zero byte find() gives npos, and substr() then keeps everything.
    bytes = bytes.substr(0, bytes.find('\0'));
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

ProcessCollector::ProcessCollector(ProcessTable& table, Workspace& workspace, HostInfo& host, Clock& clock)
    : m_table(table)
    , m_workspace(workspace)
    , m_host(host)
    , m_clock(clock)
{
    // Both parts are held at 1 or more: a zero denominator could not divide, and a zero numerator
    // would turn every processor time into 0.
    const ProcessTable::Timebase timebase = m_table.timebase();
    m_timebaseNumer = std::max<uint32_t>(timebase.numer, 1);
    m_timebaseDenom = std::max<uint32_t>(timebase.denom, 1);
}

ProcessCollector::TopProcesses ProcessCollector::sampleTopProcesses(
    int64_t limit, const std::stop_token& stop, double longestInterval)
{
    Q_ASSERT(limit >= 0);
    if (!m_table.listAllPids(m_pids))
        return {};
    // Capped before the cast, because a size above the int32_t range would otherwise not survive
    // the conversion.
    const auto returned = static_cast<int32_t>(
        std::min<std::size_t>(m_pids.size(), static_cast<std::size_t>(std::numeric_limits<int32_t>::max())));
    const auto count
        = static_cast<std::size_t>(normalizePIDCount(returned, static_cast<int64_t>(m_pids.size())));
    if (count == 0)
        return {};

    // One clock reading stands for the whole scan, so all shares of a scan are divided by the same
    // interval.
    const double now = m_clock.absoluteSeconds();
    loadApplications();

    m_nextSamples.clear();
    m_nextSamples.reserve(count);
    m_candidates.clear();
    m_candidates.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (stop.stop_requested())
            return {};
        const int32_t pid = m_pids[i];
        if (pid <= 0)
            continue;
        uint64_t ticks = 0;
        uint64_t memory = 0;
        uint64_t startTime = 0;
        // The physical footprint is preferred and the resident size is the fallback. A process
        // that neither call can read gets no sample either, so its share starts again from 0 once
        // it becomes readable.
        if (const auto usage = m_table.resourceUsage(pid)) {
            ticks = usage->ticks;
            memory = usage->physicalFootprint;
            startTime = usage->startTime;
        } else if (const auto info = m_table.taskInfo(pid)) {
            ticks = info->ticks;
            memory = info->residentSize;
            startTime = info->startTime;
        } else {
            continue;
        }
        const uint64_t nanoseconds = machTicksToNanoseconds(ticks, m_timebaseNumer, m_timebaseDenom);
        const PreviousSample* previous = find(m_previousSamples, pid);
        const double share = previous ? computeCPUPercent(previous->cpuNanoseconds, nanoseconds,
                                 now - previous->timestamp, longestInterval)
                                      : 0.0;
        m_nextSamples.push_back({pid, nanoseconds, now});
        m_candidates.push_back({pid, share, memory, startTime});
    }

    // Kept sorted by pid for the lookups; of a pid listed twice the later reading counts.
    std::stable_sort(m_nextSamples.begin(), m_nextSamples.end(),
        [](const PreviousSample& a, const PreviousSample& b) { return a.pid < b.pid; });
    // unique() keeps the first of each run, so running it backwards keeps the latest reading and
    // packs the survivors at the back. With 5a, 7a, 7b the survivors 5a, 7b end up last;
    // last.base() points at 5a, and everything before it is erased.
    const auto last = std::unique(m_nextSamples.rbegin(), m_nextSamples.rend(),
        [](const PreviousSample& a, const PreviousSample& b) { return a.pid == b.pid; });
    m_nextSamples.erase(m_nextSamples.begin(), last.base());
    // The new samples take effect only here, after the whole loop, so an early return above leaves
    // the old ones in place. Swapping also keeps the storage of both vectors for the next scan.
    m_previousSamples.swap(m_nextSamples);

    // The first `limit` rows of a stable sort, larger first; the index breaks ties so that
    // equal values keep the order of the process list.
    const std::size_t kept
        = std::min(static_cast<std::size_t>(std::max<int64_t>(limit, 0)), m_candidates.size());
    // Sorts indices, not candidates, so that both rankings work on the same untouched list;
    // m_order is refilled each time because the sort shuffles it. Shares of 5, 9 and 5 with a
    // limit of 2 give the indices 1, 0: the tie goes to the earlier one.
    const auto select = [&](auto larger) {
        m_order.resize(m_candidates.size());
        std::iota(m_order.begin(), m_order.end(), 0U);
        std::partial_sort(m_order.begin(), m_order.begin() + static_cast<std::ptrdiff_t>(kept), m_order.end(),
            [&](uint32_t a, uint32_t b) {
                if (larger(m_candidates[a], m_candidates[b]))
                    return true;
                return !larger(m_candidates[b], m_candidates[a]) && a < b;
            });
        return std::vector<uint32_t>(m_order.begin(), m_order.begin() + static_cast<std::ptrdiff_t>(kept));
    };
    const std::vector<uint32_t> byCPU
        = select([](const Candidate& a, const Candidate& b) { return a.cpuPercent > b.cpuPercent; });
    const std::vector<uint32_t> byMemory
        = select([](const Candidate& a, const Candidate& b) { return a.memoryBytes > b.memoryBytes; });

    // Names are resolved only for the rows that leave the collector; the rest are dropped unseen.
    TopProcesses top;
    top.topCPU.reserve(kept);
    top.topMemory.reserve(kept);
    for (const uint32_t index : byCPU)
        top.topCPU.push_back(makeRow(m_candidates[index]));
    for (const uint32_t index : byMemory) {
        // topCPU was filled in the order of byCPU, so a position in one is valid in the other.
        // Copying the row saves a second lookup and keeps both lists agreeing on a process.
        const auto same = std::find(byCPU.begin(), byCPU.end(), index);
        top.topMemory.push_back(same != byCPU.end()
                ? top.topCPU[static_cast<std::size_t>(same - byCPU.begin())]
                : makeRow(m_candidates[index]));
    }
    return top;
}

std::optional<ProcessActionError> ProcessCollector::terminate(const ProcessSnapshot& process, bool force)
{
    const int32_t pid = process.pid;
    // Decided anew from the pid and name, not from the row's isProtected flag, and before anything
    // is sent.
    if (isProtected(pid, process.name, m_host.processIdentifier()))
        return ProcessActionError::protectedProcess(process.name);

    // The row names the process and the program its scan read: the table signals only that one,
    // never another that has the pid since, nor the same process once it runs another program.
    int32_t error = 0;
    // Force goes straight to SIGKILL without asking the application. Otherwise an accepted quit
    // request ends the matter here, and SIGTERM is sent only when that request is not accepted.
    if (force)
        error = m_table.sendSignal(pid, process.startTime, process.program, SIGKILL);
    else if (m_workspace.terminateApplication(pid))
        return std::nullopt;
    else
        error = m_table.sendSignal(pid, process.startTime, process.program, SIGTERM);
    if (error != 0)
        return ProcessActionError::failedToSignal(pid, error, m_table.errorText(error));
    return std::nullopt;
}

std::optional<Workspace::IconImage> ProcessCollector::applicationIconImage(
    const QString& iconName, const QString& themeName, int pixels) const
{
    return m_workspace.iconImage(iconName, themeName, pixels);
}

const QSet<QString>& ProcessCollector::protectedProcessNames()
{
    // A function-local static is initialised once even when threads race for it, which matters
    // because a scan and terminate() may both get here at the same time.
    static const QSet<QString> names {
        QStringLiteral("kernel_task"),
        QStringLiteral("launchd"),
        QStringLiteral("WindowServer"),
        QStringLiteral("loginwindow"),
        QStringLiteral("sysmond"),
        QStringLiteral("distnoted"),
        QStringLiteral("UserEventAgent"),
        QStringLiteral("cfprefsd"),
        QStringLiteral("coreaudiod"),
        QStringLiteral("bluetoothd"),
        QStringLiteral("powerd"),
        QStringLiteral("thermald"),
        QStringLiteral("logd"),
        QStringLiteral("notifyd"),
        QStringLiteral("securityd"),
        QStringLiteral("trustd"),
        QStringLiteral("Finder"),
        QStringLiteral("Dock"),
        QStringLiteral("SystemUIServer"),
        // The Linux session's own: init, the display server, the shell, the bus and audio.
        QStringLiteral("systemd"),
        QStringLiteral("Xorg"),
        QStringLiteral("Xwayland"),
        QStringLiteral("gnome-shell"),
        QStringLiteral("kwin_x11"),
        QStringLiteral("kwin_wayland"),
        QStringLiteral("plasmashell"),
        QStringLiteral("gdm"),
        QStringLiteral("sddm"),
        QStringLiteral("lightdm"),
        QStringLiteral("dbus-daemon"),
        QStringLiteral("dbus-broker"),
        QStringLiteral("pipewire"),
        QStringLiteral("wireplumber"),
    };
    return names;
}

bool ProcessCollector::isProtected(int32_t pid, const QString& name, int32_t ownPid)
{
    // POSIX signal calls take pid 0 and negative pids as groups of processes, so such values must
    // never pass as one process to end.
    return pid <= 1 || pid == ownPid || protectedProcessNames().contains(name);
}

int64_t ProcessCollector::normalizePIDCount(int32_t returnedCount, int64_t bufferCapacity)
{
    // A failed or empty listing counts as 0, and a count above the capacity is cut to it: 300
    // returned for room of 256 gives 256.
    if (returnedCount <= 0 || bufferCapacity <= 0)
        return 0;
    return std::min<int64_t>(returnedCount, bufferCapacity);
}

uint64_t ProcessCollector::machTicksToNanoseconds(uint64_t ticks, uint64_t numer, uint64_t denom)
{
    // With 10 ticks at 125/3 the whole part gives 125 × 3 = 375 and the remainder 125 × 1 / 3 =
    // 41, together 416 ns, rounded down.
    const uint64_t d = std::max<uint64_t>(denom, 1);
    // Split by d so that ticks × numer cannot overflow; unsigned products wrap.
    return numer * (ticks / d) + (numer * (ticks % d)) / d;
}

double ProcessCollector::computeCPUPercent(
    uint64_t previousNanos, uint64_t currentNanos, double elapsedSeconds, double longestInterval)
{
    // The interval test is negated as a whole so that a not-a-number interval also gives 0. The
    // counter test must come before the subtraction below, which is unsigned and would wrap to a
    // huge value.
    if (!(elapsedSeconds > 0.05 && elapsedSeconds <= longestInterval) || currentNanos < previousNanos)
        return 0.0;
    // The share is of one processor: 500,000,000 ns over 2 s is 25, and a process keeping two
    // cores busy reaches 200.
    const double percent = static_cast<double>(currentNanos - previousNanos) / (elapsedSeconds * 1e9) * 100.0;
    return percent >= 0.0 ? percent : 0.0; // also catches not-a-number
}

void ProcessCollector::loadApplications()
{
    // Rebuilt for each scan, so that a pid whose application has quit does not keep its name.
    m_applications.clear();
    for (const Workspace::RunningApplication& application : m_workspace.runningApplications()) {
        QString name;
        if (application.localizedName)
            name = *application.localizedName; // an empty one does not fall back to the bundle
        else if (application.bundlePath)
            name = withoutPathExtension(lastPathComponent(*application.bundlePath));
        else
            continue;
        // An application without a usable name is left out, and makeRow() then names the process
        // from its executable.
        if (name.isEmpty())
            continue;
        m_applications.insert(
            application.pid, Application {name, application.bundleIdentifier, application.iconName});
    }
}

const ProcessCollector::PreviousSample* ProcessCollector::find(
    const std::vector<PreviousSample>& samples, int32_t pid)
{
    // Relies on the samples being sorted by pid. The pointer returned is good only until the
    // vector changes.
    const auto it = std::lower_bound(samples.begin(), samples.end(), pid,
        [](const PreviousSample& sample, int32_t value) { return sample.pid < value; });
    return it != samples.end() && it->pid == pid ? &*it : nullptr;
}

ProcessSnapshot ProcessCollector::makeRow(const Candidate& candidate)
{
    ProcessSnapshot row;
    row.pid = candidate.pid;
    // Before the name: a program that execs another in between is then refused as gone rather
    // than the name of the one before being sent the signal.
    row.program = m_table.program(candidate.pid);
    // An application's own name and icon win; the path is read only for other processes.
    if (const auto application = m_applications.constFind(candidate.pid);
        application != m_applications.cend()) {
        row.name = application->name;
        row.bundleIdentifier = application->bundleIdentifier;
        row.iconName = application->iconName;
    } else {
        const auto path = m_table.path(candidate.pid);
        const QString executable = path ? decodeUpToZero(*path) : QString();
        row.name = resolveProcessName(candidate.pid, executable);
        if (!executable.isEmpty())
            row.iconName = m_workspace.iconOfExecutable(executable);
    }
    row.cpuPercent = candidate.cpuPercent;
    row.memoryBytes = candidate.memoryBytes;
    // Protection goes by the real name; no protected name holds a control that showing it changes.
    row.isProtected = isProtected(row.pid, row.name, m_host.processIdentifier());
    row.name = DisplayName::from(std::move(row.name));
    row.startTime = candidate.startTime;
    return row;
}

QString ProcessCollector::resolveProcessName(int32_t pid, const QString& executable)
{
    if (!executable.isEmpty()) {
        QString component = lastPathComponent(executable);
        if (!component.isEmpty())
            return component;
    }
    // Reached when the path could not be read or has no last component.
    if (const auto name = m_table.name(pid); name && !name->empty())
        return decodeUpToZero(*name);
    return QStringLiteral("PID ") + NumberText::integer(pid);
}
