#pragma once

#include <QString>
#include <cstdint>

// One mounted volume.
struct DiskVolumeInfo {
    QString id {};
    QString name {};
    QString mountPath {};
    uint64_t totalBytes = 0;
    uint64_t availableBytes = 0;
    bool isRoot = false;

    bool operator==(const DiskVolumeInfo&) const = default;

    // 0 when more is reported available than the volume holds.
    uint64_t usedBytes() const;
    // usedBytes as a share of totalBytes, 0 to 100; 0 for a volume of no size.
    double usedPercent() const;
};
