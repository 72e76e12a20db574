#pragma once

#include "models/ProcessSnapshot.h"
#include "views/dashboard/ProcessSortTab.h"
#include "views/theme/PastelTone.h"

#include <QString>

#include <optional>

#include <vector>

// The rows of the process list, in the order they show. The store's list comes busiest first and
// may change its order every scan. While the order is held (the pointer is over the list, a
// confirmation waits, a row's action has the keyboard) every row keeps its place and its process
// and only takes the process's new values, so that a click lands on the process it was aimed at:
// a process that left the list keeps its row with its last values, a pid taken by another
// process shows that process in its row, and a newcomer only takes a place past the last row.
// Letting go shows the store's list again.
class ProcessRowModel {
public:
    // The store's newest list.
    void follow(const std::vector<ProcessSnapshot>& list);
    // Starts afresh from `list` (another tab): no place of the old rows is kept.
    void reset(const std::vector<ProcessSnapshot>& list);
    void setHeld(bool held);
    bool isHeld() const { return m_held; }

    const std::vector<ProcessSnapshot>& rows() const { return m_rows; }

    // What a row looks like on a tab, for repainting only the rows that changed.
    struct Look {
        int32_t pid;
        QString name;
        QString value;
        PastelTone tone;
        bool isProtected;
        std::optional<QString> iconName;
        bool operator==(const Look&) const = default;
    };
    static std::vector<Look> looks(const std::vector<ProcessSnapshot>& rows, ProcessSortTab tab);

    // The same process: the pid and start time (a reused pid is another process).
    static bool sameProcess(const ProcessSnapshot& a, const ProcessSnapshot& b);
    // The same process as a row names it: the same process with everything that tells the user
    // which it is (its name, and whatever else the scan reads to name it); what a scan measures
    // (processor share, memory) and the icon do not count.
    static bool sameIdentity(const ProcessSnapshot& a, const ProcessSnapshot& b);

private:
    std::vector<ProcessSnapshot> m_latest;
    std::vector<ProcessSnapshot> m_rows;
    bool m_held = false;
};
