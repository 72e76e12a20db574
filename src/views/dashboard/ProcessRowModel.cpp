#include "views/dashboard/ProcessRowModel.h"

#include "views/dashboard/ProcessListPainter.h"

#include <algorithm>
#include <optional>

void ProcessRowModel::follow(const std::vector<ProcessSnapshot>& list)
{
    m_latest = list;
    if (!m_held) {
        m_rows = list;
        return;
    }
    // Each row's process in the new list, if it is still there.
    std::vector<std::optional<std::size_t>> found(m_rows.size());
    std::vector<bool> placed(list.size(), false);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const auto at = std::find_if(list.begin(), list.end(),
            [&](const ProcessSnapshot& entry) { return sameProcess(m_rows[i], entry); });
        if (at != list.end()) {
            found[i] = static_cast<std::size_t>(at - list.begin());
            placed[*found[i]] = true;
        }
    }
    // Newcomers, busiest first, take the places of the rows whose processes left, then the
    // places past the last row; a place no newcomer takes goes.
    std::vector<ProcessSnapshot> newcomers;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!placed[i])
            newcomers.push_back(list[i]);
    }
    auto next = newcomers.begin();
    std::vector<ProcessSnapshot> rows;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (found[i])
            rows.push_back(list[*found[i]]);
        else if (next != newcomers.end())
            rows.push_back(*next++);
    }
    rows.insert(rows.end(), next, newcomers.end());
    m_rows = std::move(rows);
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
