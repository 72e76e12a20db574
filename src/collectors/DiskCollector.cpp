/*
 * Derives disk throughput from cumulative byte counters and lists the volumes anew on each call.
 * sample() sums the drivers' counters, divides their growth since the last call by the elapsed
 * seconds, and stores the sums, the time and the success of the lookup as the next baseline. The
 * first call, and the one after a failed lookup, therefore report zero rates.
 */
#include "collectors/DiskCollector.h"

#include <algorithm>
#include <set>

#include "models/DisplayName.h"
#include "platform/PlatformNames.h"

namespace {

// Available bytes: those for important usage, else the plain available ones, never below 0.
uint64_t availableBytes(const Volumes::ResourceValues& values)
{
    int64_t available = 0;
    // A negative figure is treated like a missing one: -1 here with 500 plain bytes gives 500. A
    // zero is accepted as it is, even when the plain figure is larger.
    if (values.availableCapacityForImportantUsage && *values.availableCapacityForImportantUsage >= 0)
        available = *values.availableCapacityForImportantUsage;
    else if (values.availableCapacity)
        available = *values.availableCapacity;
    // Clamped before the cast, which would turn a negative number into an enormous one.
    return static_cast<uint64_t>(std::max<int64_t>(available, 0));
}

// An empty name counts as no name, so the callers use their fallback.
bool hasName(const Volumes::ResourceValues& values)
{
    return values.name && !values.name->isEmpty();
}

} // namespace

DiskCollector::DiskCollector(Registry& registry, Volumes& volumes, const Clock& clock)
    : m_registry(registry)
    , m_volumes(volumes)
    , m_clock(clock)
{
}

DiskCollector::StorageCounters DiskCollector::readIOKitStorageCounters()
{
    StorageCounters sums;
    const auto services = m_registry.matchServices("IOBlockStorageDriver");
    if (!services)
        return sums;
    // Set before the drivers are examined: it says that the lookup worked, even if no driver adds
    // a byte.
    sums.found = true;
    for (const auto& properties : *services) {
        if (!properties)
            continue;
        const auto statistics = properties->dictionary(QStringLiteral("Statistics"));
        if (!statistics)
            continue;
        if (const auto read = statistics->number(QStringLiteral("Bytes (Read)")))
            sums.read += read->uint64Value();
        if (const auto write = statistics->number(QStringLiteral("Bytes (Write)")))
            sums.write += write->uint64Value();
    }
    return sums;
}

std::vector<DiskVolumeInfo> DiskCollector::readMountedVolumes()
{
    std::vector<DiskVolumeInfo> volumes;
    const QString rootPath = QStringLiteral("/");
    // The root is entered in advance because it is added separately below, ahead of the others.
    std::set<QString> seen {rootPath};

    // A root without a known, positive capacity is left out of the list, and the other volumes are
    // still read.
    if (const auto root = m_volumes.resourceValues(rootPath);
        root && root->totalCapacity && *root->totalCapacity >= 1) {
        volumes.push_back(DiskVolumeInfo {.id = rootPath,
            .name = DisplayName::from(hasName(*root) ? *root->name : PlatformNames::rootVolume()),
            .mountPath = rootPath,
            .totalBytes = static_cast<uint64_t>(*root->totalCapacity),
            .availableBytes = availableBytes(*root),
            .isRoot = true});
    }

    const auto mounted = m_volumes.mountedVolumes();
    if (!mounted)
        return volumes;
    for (const Volumes::MountedVolume& volume : *mounted) {
        const QString& path = volume.path;
        // The insertion comes last, so it runs only for paths that passed the first two tests. It
        // fails for a path already seen, which drops duplicates.
        if (path == rootPath || path.startsWith(QStringLiteral("/System/Volumes"))
            || !seen.insert(path).second)
            continue;
        if (!volume.values || !volume.values->totalCapacity || *volume.values->totalCapacity <= 0)
            continue;
        // A volume without a name takes the last part of its path: "/Volumes/Data" becomes "Data".
        volumes.push_back(DiskVolumeInfo {.id = path,
            .name = DisplayName::from(
                hasName(*volume.values) ? *volume.values->name : path.section(QLatin1Char('/'), -1)),
            .mountPath = path,
            .totalBytes = static_cast<uint64_t>(*volume.values->totalCapacity),
            .availableBytes = availableBytes(*volume.values),
            .isRoot = false});
    }
    return volumes;
}

DiskMetrics DiskCollector::sample()
{
    const StorageCounters sums = readIOKitStorageCounters();
    const double now = m_clock.absoluteSeconds();

    double readRate = 0;
    double writeRate = 0;
    if (m_lastSampleTime && m_lastFound) {
        const double elapsed = now - *m_lastSampleTime;
        // Very short intervals would inflate the rate, and a zero or negative one could not be
        // used at all. A gain of 10 MB over 2 seconds gives 5 MB per second.
        if (elapsed > 0.05) {
            // A sum that went down (a drive removed) gives no rate for that direction.
            if (sums.read >= m_lastReadBytes)
                readRate = static_cast<double>(sums.read - m_lastReadBytes) / elapsed;
            if (sums.write >= m_lastWriteBytes)
                writeRate = static_cast<double>(sums.write - m_lastWriteBytes) / elapsed;
        }
    }
    // The baseline moves on every reading, so a rejected interval is never counted later.
    m_lastSampleTime = now;
    m_lastReadBytes = sums.read;
    m_lastWriteBytes = sums.write;
    m_lastFound = sums.found;

    std::vector<DiskVolumeInfo> volumes = readMountedVolumes();
    return DiskMetrics {.timestamp = m_clock.now(),
        .readBytesPerSec = readRate,
        .writeBytesPerSec = writeRate,
        .volumes = std::move(volumes)};
}
