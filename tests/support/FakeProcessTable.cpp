/*
 * Answers process queries from a map keyed by pid, while the pid list is scripted apart from it. A
 * listed pid may therefore have no entry, which looks like a process that ended between the
 * listing and the reading. Signals are recorded first and then judged against the same map.
 */
#include "FakeProcessTable.h"

#include <cerrno>
#include <cstring>

FakeProcessTable::Process FakeProcessTable::running(
    uint64_t ticks, uint64_t footprint, std::string path, uint64_t startTime)
{
    // The path is copied here before the return statement moves it away.
    Program program {.name = path};
    // Both readings get the same numbers, and the name is left empty, so name() gives nothing for
    // such a process.
    return {ResourceUsage {ticks, footprint, startTime}, TaskInfo {ticks, footprint, startTime},
        std::move(path), std::nullopt, std::move(program)};
}

bool FakeProcessTable::listAllPids(std::vector<int32_t>& out)
{
    ++listCalls;
    out.clear();
    if (!pids)
        return false;
    out = *pids;
    return true;
}

std::optional<ProcessTable::ResourceUsage> FakeProcessTable::resourceUsage(int32_t pid)
{
    // Runs before the lookup, so a hook that erases this pid makes this very reading fail.
    if (onUsageRead)
        onUsageRead(pid);
    const auto it = processes.find(pid);
    return it == processes.end() ? std::nullopt : it->second.usage;
}

std::optional<ProcessTable::TaskInfo> FakeProcessTable::taskInfo(int32_t pid)
{
    const auto it = processes.find(pid);
    return it == processes.end() ? std::nullopt : it->second.task;
}

std::optional<std::string> FakeProcessTable::path(int32_t pid)
{
    const auto it = processes.find(pid);
    return it == processes.end() ? std::nullopt : it->second.path;
}

std::optional<std::string> FakeProcessTable::name(int32_t pid)
{
    const auto it = processes.find(pid);
    return it == processes.end() ? std::nullopt : it->second.name;
}

std::optional<ProcessTable::Program> FakeProcessTable::program(int32_t pid)
{
    const auto it = processes.find(pid);
    return it == processes.end() ? std::nullopt : it->second.program;
}

int32_t FakeProcessTable::sendSignal(
    int32_t pid, uint64_t startTime, const std::optional<Program>& program, int32_t signal)
{
    signalRequests.push_back({pid, startTime, signal});
    signalPrograms.push_back(program);
    // A scripted error wins even for a pid with no entry, and a scripted 0 reports success without
    // any further check.
    if (const auto error = signalErrors.find(pid); error != signalErrors.end())
        return error->second;
    const auto it = processes.find(pid);
    if (it == processes.end())
        return ESRCH;
    const Process& process = it->second;
    // The start time comes from usage, else from task. With neither, the request's own time is
    // used and so matches. A process started at 1 and asked for with 2 gives ESRCH.
    const auto started = process.usage ? process.usage->startTime
        : process.task                 ? process.task->startTime
                                       : startTime;
    // A request that names no program skips this check; a process without a program never matches
    // one that is named.
    if (program && process.program != program)
        return ESRCH;
    return started == startTime ? 0 : ESRCH;
}

QString FakeProcessTable::errorText(int32_t errorNumber) const
{
    switch (errorNumber) {
    case ESRCH:
        return QStringLiteral("No such process");
    case EPERM:
        return QStringLiteral("Operation not permitted");
    default:
        return QStringLiteral("Error ") + QString::number(errorNumber);
    }
}
