/*
 * Feeds arbitrary text to the mount table parser, aborting if a mount point is not an absolute
 * path, and then decodes the same text as a single field.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/linux/LinuxVolumes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<LinuxVolumes::MountEntry> entries;
    LinuxVolumes::parseMountinfo(text, entries);
    for (const auto& entry : entries) {
        if (!entry.mountPoint.starts_with('/'))
            std::abort();
    }
    // Decoding never grows a field.
    if (LinuxVolumes::decodeMountField(text).size() > text.size())
        std::abort();
    return 0;
}
