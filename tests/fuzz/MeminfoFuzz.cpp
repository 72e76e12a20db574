// Feeds arbitrary text to the parsers of the memory sources: /proc/meminfo, the memory
// stall file, /proc/swaps and zram's mm_stat.
#include "platform/linux/LinuxMachHost.h"
#include "platform/linux/LinuxMeminfo.h"
#include "platform/linux/LinuxSysctl.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto meminfo = LinuxMeminfo::parse(text);
    // A total that is present must be a whole number of 1024-byte units.
    if (meminfo && meminfo->memTotal % 1024 != 0)
        std::abort();

    const auto pressure = LinuxSysctl::parseMemoryPressure(text);
    if (pressure
        && (!std::isfinite(pressure->someAvg10) || !std::isfinite(pressure->fullAvg10)
            || pressure->someAvg10 < 0 || pressure->fullAvg10 < 0))
        std::abort();
    // This runs even when one or both parses failed, as the optionals are passed on unopened. A
    // level, if one comes back, must be 1, 2 or 4.
    if (const auto level = LinuxSysctl::pressureLevel(pressure, meminfo);
        level && *level != 1 && *level != 2 && *level != 4)
        std::abort();

    // Static, so the parser may be handed a vector that still holds the names of the previous
    // input.
    static std::vector<std::string> names;
    LinuxMachHost::parseZramSwapDevices(text, names);
    for (const std::string& name : names) {
        if (!name.starts_with("zram") || name.find('/') != std::string::npos)
            std::abort();
    }
    // The result is dropped: this call only has to survive the text.
    LinuxMachHost::parseZramUsedBytes(text);
    return 0;
}
