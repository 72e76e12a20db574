#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Parsers of the files under /proc/<pid>. They take the text as read and never trust it:
// anything malformed gives nothing.
class ProcPidParser {
public:
    // The fields of /proc/<pid>/stat that the process table uses.
    struct Stat {
        std::string_view comm; // between the first '(' and the last ')'; points into the text
        char state = 0;
        int64_t ppid = 0;
        uint64_t flags = 0;
        uint64_t utime = 0; // clock ticks
        uint64_t stime = 0; // clock ticks
        uint64_t startTime = 0; // clock ticks after boot
        // Page faults of all its threads, and its mapped and resident sizes: the counters
        // whose change any change of its anonymous memory goes with. Absent from a stat
        // line that ends before them.
        uint64_t minorFaults = 0;
        uint64_t majorFaults = 0;
        std::optional<uint64_t> virtualSize; // bytes
        std::optional<uint64_t> residentPages;
    };

    // The memory lines of /proc/<pid>/status, in bytes; absent when the line is missing.
    struct StatusMemory {
        std::optional<uint64_t> rssAnon;
        std::optional<uint64_t> vmSwap;
    };

    // The kernel's flag of its own threads in the stat flags field.
    static constexpr uint64_t kernelThreadFlag = 0x00200000;

    // The name may hold blanks and parentheses, so the fields are counted after the last ')'.
    static std::optional<Stat> parseStat(std::string_view text);

    static StatusMemory parseStatus(std::string_view text);
    // One line of the status file (without its line break), added to `memory`.
    static void takeStatusLine(std::string_view line, StatusMemory& memory);

    // The resident size in pages: the second field of /proc/<pid>/statm.
    static std::optional<uint64_t> parseStatmResidentPages(std::string_view text);

    // The resident pages that are anonymous, from /proc/<pid>/statm: the resident size less
    // the file-backed and shared ones (third field). The kernel counts both from the same
    // counters as RssAnon of the status file, so the two agree to the page. Nothing when the
    // shared part exceeds the resident size.
    static std::optional<uint64_t> parseStatmAnonymousPages(std::string_view text);

    // A whole unsigned decimal number, nothing before or after it.
    static std::optional<uint64_t> parseUnsigned(std::string_view text);
};
