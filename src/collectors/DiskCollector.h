#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "models/DiskMetrics.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/Volumes.h"

// Read and write rates summed over the block-storage drivers, and the mounted volumes
// with their capacities, the root volume first. Called from one thread at a time.
class DiskCollector {
public:
    DiskCollector(Registry& registry, Volumes& volumes, const Clock& clock);

    DiskMetrics sample();

private:
    struct StorageCounters {
        uint64_t read = 0;
        uint64_t write = 0;
        bool found = false; // false when the lookup failed and the sums are only zeros
    };

    StorageCounters readIOKitStorageCounters();
    std::vector<DiskVolumeInfo> readMountedVolumes();

    Registry& m_registry;
    Volumes& m_volumes;
    const Clock& m_clock;

    std::optional<double> m_lastSampleTime;
    uint64_t m_lastReadBytes = 0;
    uint64_t m_lastWriteBytes = 0;
    // Zero sums of a failed lookup are no baseline: the next sums would count every byte
    // since boot as traffic of one interval.
    bool m_lastFound = false;
};
