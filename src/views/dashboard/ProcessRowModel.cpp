#include "views/dashboard/ProcessRowModel.h"

#include "views/dashboard/ProcessListPainter.h"

#include <algorithm>

void ProcessRowModel::follow(const std::vector<ProcessSnapshot>& list)
{
    m_latest = list;
    if (!m_held) {
        m_rows = list;
        return;
    }
    std::vector<bool> placed(list.size(), false);
    const auto take = [&](ProcessSnapshot& row, auto matches) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!placed[i] && matches(list[i])) {
                row = list[i];
                placed[i] = true;
                return true;
            }
        }
        return false;
    };
    std::vector<ProcessSnapshot*> unmatched;
    for (ProcessSnapshot& row : m_rows) {
        if (!take(row, [&row](const ProcessSnapshot& entry) { return sameProcess(row, entry); }))
            unmatched.push_back(&row);
    }
    // A pid the row showed now names another process: the row shows it, as a row names a pid.
    // A process that left the list keeps its row and its last values until the order is let go.
    for (ProcessSnapshot* row : unmatched)
        take(*row, [row](const ProcessSnapshot& entry) { return entry.pid == row->pid; });
    // Newcomers only take places past the last row.
    for (std::size_t i = 0; i < list.size() && m_rows.size() < list.size(); ++i) {
        if (!placed[i])
            m_rows.push_back(list[i]);
    }
}

void ProcessRowModel::reset(const std::vector<ProcessSnapshot>& list)
{
    m_latest = list;
    m_rows = list;
}

void ProcessRowModel::setHeld(bool held)
{
    m_held = held;
    if (!held)
        m_rows = m_latest;
}

bool ProcessRowModel::sameProcess(const ProcessSnapshot& a, const ProcessSnapshot& b)
{
    return a.pid == b.pid && a.startTime == b.startTime;
}

bool ProcessRowModel::sameIdentity(const ProcessSnapshot& a, const ProcessSnapshot& b)
{
    // Everything but what a scan measures, so that a field the scan adds to name a process counts.
    const auto named = [](ProcessSnapshot process) {
        process.cpuPercent = 0;
        process.memoryBytes = 0;
        process.iconName.reset();
        return process;
    };
    return named(a) == named(b);
}

std::vector<ProcessRowModel::Look> ProcessRowModel::looks(
    const std::vector<ProcessSnapshot>& rows, ProcessSortTab tab)
{
    std::vector<Look> all;
    for (const ProcessSnapshot& process : rows) {
        all.push_back({process.pid, process.name, ProcessListPainter::valueText(tab, process),
            ProcessListPainter::valueTone(tab, process), process.isProtected, process.iconName});
    }
    return all;
}
