#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/linux/LinuxKernelFile.h"
#include "platform/linux/LinuxRoots.h"

// /proc/meminfo, shared by the backends that need it so that one memory reading reads the
// file once: the virtual-memory counts ask for a fresh copy, the swap and pressure values
// that follow within the same reading take that copy again.
class LinuxMeminfo {
public:
    // The fields the backends use, in bytes.
    struct Values {
        uint64_t memTotal = 0;
        uint64_t memFree = 0;
        uint64_t activeAnon = 0;
        uint64_t inactiveAnon = 0;
        uint64_t activeFile = 0;
        uint64_t inactiveFile = 0;
        uint64_t kReclaimable = 0; // 0 on kernels that do not report it
        uint64_t zswap = 0; // the compressed pool; 0 without zswap
        std::optional<uint64_t> memAvailable;
        std::optional<uint64_t> swapTotal;
        std::optional<uint64_t> swapFree;

        bool operator==(const Values&) const = default;
    };

    // Readings taken right after one another within a tick share one copy of the file when it
    // is at most this old.
    static constexpr std::chrono::milliseconds shareAge {100};

    explicit LinuxMeminfo(const LinuxRoots& roots);

    // The values, read anew unless the last read is at most `maxAge` old; nothing when the
    // file cannot be read or lacks a field every kernel reports. Safe from any thread.
    std::optional<Values> read(std::chrono::steady_clock::duration maxAge = {});

    // Parses the file's text. MemTotal, MemFree and the four LRU lists are required; every
    // field read must be a decimal count of kB that fits in bytes.
    static std::optional<Values> parse(std::string_view text);

private:
    std::mutex m_mutex;
    LinuxKernelFile m_file;
    std::optional<Values> m_last;
    std::optional<std::chrono::steady_clock::time_point> m_readAt;
};
