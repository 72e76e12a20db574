/*
 * Feeds arbitrary bytes to the diskstats parser and aborts, which the fuzzer reports as a crash,
 * when a parsed row's name breaks the checks.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/linux/LinuxBlockStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input has no terminating NUL, so its length travels in the view.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<LinuxBlockStorage::Row> rows;
    LinuxBlockStorage::parseDiskstats(text, rows);
    for (const auto& row : rows) {
        // Every name is a non-empty token of the input itself.
        if (row.name.empty() || row.name.data() < text.data()
            || row.name.data() + row.name.size() > text.data() + text.size()
            || row.name.find_first_of(" \t\n") != std::string_view::npos)
            std::abort();
    }
    return 0;
}
