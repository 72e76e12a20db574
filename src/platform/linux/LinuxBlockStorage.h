#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PropertyDictionary.h"
#include "platform/linux/LinuxKernelFile.h"
#include "platform/linux/LinuxRoots.h"

// The "IOBlockStorageDriver" services: one per whole hardware disk of /proc/diskstats
// (partitions, loop, ram, zram, device-mapper, md and nbd devices left out), each with
// "Statistics" -> "Bytes (Read)", "Bytes (Write)" as sectors of 512 bytes. One caller at a time.
class LinuxBlockStorage {
public:
    // One row of /proc/diskstats. The byte counts are absent when the row's counters
    // cannot be read.
    struct Row {
        unsigned major = 0;
        unsigned minor = 0;
        std::string_view name;
        std::optional<uint64_t> readBytes;
        std::optional<uint64_t> writtenBytes;
    };

    explicit LinuxBlockStorage(LinuxRoots roots = {});
    ~LinuxBlockStorage();
    LinuxBlockStorage(const LinuxBlockStorage&) = delete;
    LinuxBlockStorage& operator=(const LinuxBlockStorage&) = delete;

    // The services in the file's order; nothing when /proc/diskstats cannot be read.
    std::optional<std::vector<std::optional<PropertyDictionary>>> services();

    // Rows of `text` in order, names pointing into it; lines without a device name are skipped.
    static void parseDiskstats(std::string_view text, std::vector<Row>& rows);

private:
    bool isWholeHardwareDisk(const Row& row);

    struct Verdict {
        unsigned major = 0;
        unsigned minor = 0;
        std::string name;
        bool wholeDisk = false;
    };

    LinuxRoots m_roots;
    LinuxKernelFile m_diskstats;
    int m_sysBlock = -1; // <sys>/block, opened on first use
    std::vector<Row> m_rows;
    // Whether a device is a whole hardware disk does not change while it exists.
    std::vector<Verdict> m_verdicts;
};
