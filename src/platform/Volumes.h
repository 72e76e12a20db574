#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

// Mounted file systems with their capacities.
class Volumes {
public:
    struct ResourceValues {
        std::optional<QString> name; // the volume's label
        std::optional<int64_t> totalCapacity;
        std::optional<int64_t> availableCapacityForImportantUsage;
        std::optional<int64_t> availableCapacity;
        bool operator==(const ResourceValues&) const = default;
    };

    struct MountedVolume {
        QString path;
        std::optional<ResourceValues> values; // nothing when they cannot be read
        bool operator==(const MountedVolume&) const = default;
    };

    virtual ~Volumes() = default;

    // The resource values of the volume mounted at `path`, or nothing when they cannot be read.
    virtual std::optional<ResourceValues> resourceValues(const QString& path) = 0;

    // The volumes a user would call theirs, hidden ones skipped, in mount order, each with
    // its resource values. Nothing when the list cannot be obtained.
    virtual std::optional<std::vector<MountedVolume>> mountedVolumes() = 0;
};
