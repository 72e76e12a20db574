#pragma once

#include "models/DiskVolumeInfo.h"
#include "models/Timestamp.h"

#include <optional>
#include <vector>

// One disk reading.
struct DiskMetrics {
    Timestamp timestamp {};
    double readBytesPerSec = 0;
    double writeBytesPerSec = 0;
    std::vector<DiskVolumeInfo> volumes {};

    bool operator==(const DiskMetrics&) const = default;

    // The first root volume, else the first volume; absent without volumes.
    std::optional<DiskVolumeInfo> rootVolume() const;

    static const DiskMetrics& empty();
};
