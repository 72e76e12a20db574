/*
 * Picks the volume that represents the disk reading, and supplies a shared reading without
 * volumes.
 */
#include "models/DiskMetrics.h"

#include <algorithm>

std::optional<DiskVolumeInfo> DiskMetrics::rootVolume() const
{
    if (volumes.empty())
        return std::nullopt;
    const auto root
        = std::find_if(volumes.begin(), volumes.end(), [](const DiskVolumeInfo& v) { return v.isRoot; });
    // front() is valid because an empty list has already returned.
    return root != volumes.end() ? *root : volumes.front();
}

const DiskMetrics& DiskMetrics::empty()
{
    static const DiskMetrics value {.timestamp = std::chrono::system_clock::now()};
    return value;
}
