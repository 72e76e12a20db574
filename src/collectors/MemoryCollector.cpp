/*
 * Converts the kernel's page counts into byte figures and condenses them into a pressure
 * percentage. The constructor fixes the page size and the memory total that every later sample()
 * uses. Missing swap figures or a missing pressure level are replaced by defaults, but without
 * page counts there is no reading.
 */
#include "collectors/MemoryCollector.h"

#include "collectors/CPUCollector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace {

constexpr uint64_t fallbackPageSize = 16384;

// Counts from a garbled source must not wrap round to a small total.
uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Reads eight bytes with the lowest first; the offset must leave that many inside the record.
uint64_t loadLittleEndian64(const std::array<std::byte, Sysctl::SwapUsage::size>& record, std::size_t offset)
{
    uint64_t value = 0;
    for (std::size_t i = 8; i-- > 0;)
        value = (value << 8) | std::to_integer<uint64_t>(record[offset + i]);
    return value;
}

} // namespace

MemoryCollector::MemoryCollector(
    MachHost& machHost, Sysctl& sysctl, const HostInfo& hostInfo, const Clock& clock)
    : m_machHost(machHost)
    , m_sysctl(sysctl)
    , m_clock(clock)
{
    const int64_t pageSize = machHost.pageSize();
    // A page size of zero or less would make every figure below meaningless, so the fallback takes
    // its place.
    m_pageSize = pageSize > 0 ? static_cast<uint64_t>(pageSize) : fallbackPageSize;
    m_totalMemoryBytes = CPUCollector::sysctlUInt64(sysctl, "hw.memsize").value_or(hostInfo.physicalMemory());
}

MemoryMetrics MemoryCollector::sample()
{
    const std::optional<MachHost::VmStatistics> vm = m_machHost.vmStatistics64();

    std::array<std::byte, Sysctl::SwapUsage::size> swap {};
    const bool haveSwap = m_sysctl.byName("vm.swapusage", swap).has_value();
    // The default of 1 maps to the normal level.
    const int32_t rawLevel
        = CPUCollector::sysctlInt32(m_sysctl, "kern.memorystatus_vm_pressure_level").value_or(1);

    if (!vm)
        return MemoryMetrics::empty();

    const uint64_t page = m_pageSize;
    const uint64_t total = m_totalMemoryBytes;
    MemoryMetrics metrics;
    metrics.timestamp = m_clock.now();
    metrics.totalBytes = total;
    // Purgeable pages are taken out here and added to the cached figure, so they count once. The
    // test prevents an unsigned wrap. With 1000 internal and 200 purgeable pages of 16384 bytes,
    // this gives 13,107,200 bytes.
    metrics.appBytes = vm->purgeableCount > vm->internalPageCount
        ? 0
        : (vm->internalPageCount - vm->purgeableCount) * page;
    metrics.wiredBytes = vm->wireCount * page;
    metrics.compressedBytes = vm->compressorPageCount * page;
    metrics.cachedBytes = (vm->externalPageCount + vm->purgeableCount) * page;
    // Capped at the total, which keeps the subtraction for the free bytes from wrapping.
    metrics.usedBytes = std::min(
        saturatingAdd(saturatingAdd(metrics.appBytes, metrics.wiredBytes), metrics.compressedBytes), total);
    metrics.freeBytes = total - metrics.usedBytes;
    metrics.swapUsedBytes = haveSwap ? loadLittleEndian64(swap, Sysctl::SwapUsage::usedOffset) : 0;
    metrics.swapTotalBytes = haveSwap ? loadLittleEndian64(swap, Sysctl::SwapUsage::totalOffset) : 0;
    metrics.pressureLevel = pressureLevelFromRaw(rawLevel);
    metrics.pressurePercent = pressurePercent(
        metrics.pressureLevel, total, metrics.swapUsedBytes, metrics.wiredBytes + metrics.compressedBytes);
    return metrics;
}

// Zero and negative values count as normal, 2 and 3 as warning, and 4 or more as critical.
MemoryPressureLevel MemoryCollector::pressureLevelFromRaw(int32_t raw)
{
    if (raw <= 1)
        return MemoryPressureLevel::normal;
    if (raw <= 3)
        return MemoryPressureLevel::warning;
    return MemoryPressureLevel::critical;
}

// For 16 GB in total, 4 GB of swap and 6 GB wired and compressed, the base is 8.75 + 43.125 =
// 51.875. Normal shows that value, warning lifts 66.875 to 68, and critical lifts 76.875 to 88.
double MemoryCollector::pressurePercent(
    MemoryPressureLevel level, uint64_t totalBytes, uint64_t swapUsedBytes, uint64_t wiredAndCompressedBytes)
{
    double base = 0;
    // A total of zero leaves the base at 0, so the results are 0, 68 or 88 depending on the level.
    if (totalBytes != 0) {
        const double total = static_cast<double>(totalBytes);
        base = std::min(static_cast<double>(swapUsedBytes) / total * 35, 20.0)
            + static_cast<double>(wiredAndCompressedBytes) / total * 100 * 1.15;
        if (!(base < 100))
            base = 100;
    }
    // The bands of 0 to 65, 68 to 86 and 88 to 100 do not overlap, so a higher level always gives
    // a higher number.
    switch (level) {
    case MemoryPressureLevel::normal:
        return std::min(base, 65.0);
    case MemoryPressureLevel::warning:
        return std::max(std::min(base + 15, 86.0), 68.0);
    case MemoryPressureLevel::critical:
        return std::max(std::min(base + 25, 100.0), 88.0);
    }
    return std::min(base, 65.0);
}
