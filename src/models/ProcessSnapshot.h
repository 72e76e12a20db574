#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/ProcessTable.h"

// One process row. cpuPercent is a share of one core, so it exceeds 100 for a process that
// keeps more than one core busy. The pid with startTime and program names the one process and
// program the scan read: a pid is reused after its process ends, the start time tells the two
// apart; an exec keeps both and changes the program.
struct ProcessSnapshot {
    int32_t pid = 0;
    QString name {};
    std::optional<QString> bundleIdentifier {};
    double cpuPercent = 0;
    uint64_t memoryBytes = 0;
    bool isProtected = false;
    // The icon of the application it belongs to: a name in the icon theme, or an image's path.
    std::optional<QString> iconName {};
    uint64_t startTime = 0; // in the process table's own unit
    std::optional<ProcessTable::Program> program {}; // nothing where the scan could not read it

    bool operator==(const ProcessSnapshot&) const = default;

    int32_t id() const { return pid; }
    // The same process running the same program.
    bool isSameProcess(const ProcessSnapshot& other) const
    {
        return pid == other.pid && startTime == other.startTime && program == other.program;
    }
};
