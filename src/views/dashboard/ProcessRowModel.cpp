#include "views/dashboard/ProcessRowModel.h"

#include <algorithm>

void ProcessRowModel::follow(const std::vector<ProcessSnapshot>& list)
{
    m_latest = list;
    if (!m_held) {
        m_rows = list;
        return;
    }
    std::vector<bool> placed(list.size(), false);
    for (ProcessSnapshot& row : m_rows) {
        const auto found = std::find_if(list.begin(), list.end(),
            [&row](const ProcessSnapshot& entry) { return sameProcess(row, entry); });
        if (found == list.end())
            continue;
        row = *found;
        placed[static_cast<std::size_t>(found - list.begin())] = true;
    }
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
