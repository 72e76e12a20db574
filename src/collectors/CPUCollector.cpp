/*
 * Turns the kernel's running tick counters into usage shares by subtracting the previous reading
 * from the current one. The constructor probes the machine once into a hardware profile; each
 * sample() then reads the ticks, works out the share of every core, groups the cores by that
 * profile and leaves the ticks behind as the next baseline. The two tick vectors carry state from
 * call to call, so calls must not overlap. A reading without a usable baseline reports the machine
 * as idle.
 */
#include "collectors/CPUCollector.h"

#include "models/DisplayName.h"
#include "models/NumberText.h"
#include "platform/PlatformNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

namespace {

// Ticks a counter gained since the previous reading. A counter that went down (a kernel
// counter reset or stepped back) gained nothing; a wrapping difference would instead hand
// that state nearly 2^64 ticks and the whole share for one reading.
double gained(uint64_t current, uint64_t previous)
{
    return current >= previous ? static_cast<double>(current - previous) : 0.0;
}

// NaN has its own test because it compares false with everything and would pass through std::min
// unchanged.
double clampedUsage(double value)
{
    if (std::isnan(value) || value < 0)
        return 0;
    return std::min(value, 100.0);
}

double meanUsage(const std::vector<CoreUsage>& cores)
{
    // Without this an empty list would divide zero by zero and return NaN.
    if (cores.empty())
        return 0;
    double sum = 0;
    for (const CoreUsage& core : cores)
        sum += core.usagePercent;
    return sum / static_cast<double>(cores.size());
}

// Absent when the value cannot be read. The buffer starts as zeros, so bytes the call leaves
// unwritten count as zero.
template<typename T> std::optional<T> sysctlLittleEndian(Sysctl& sysctl, std::string_view name)
{
    std::array<std::byte, sizeof(T)> buffer {};
    if (!sysctl.byName(name, buffer))
        return std::nullopt;
    std::make_unsigned_t<T> bits = 0;
    // Goes from the highest byte down, so the bytes 01 02 00 00 become 0x0201, or 513. Shifting
    // happens in the unsigned type, and the decrement inside the condition stops the index before
    // it wraps.
    for (std::size_t i = sizeof(T); i-- > 0;)
        bits = static_cast<std::make_unsigned_t<T>>((bits << 8) | std::to_integer<uint8_t>(buffer[i]));
    return static_cast<T>(bits);
}

} // namespace

// The sysctl reference serves only the probe and is not stored, while the other three must outlive
// the collector.
CPUCollector::CPUCollector(MachHost& machHost, Sysctl& sysctl, const HostInfo& hostInfo, const Clock& clock)
    : m_machHost(machHost)
    , m_hostInfo(hostInfo)
    , m_clock(clock)
    , m_hardwareProfile(probeHardwareProfile(sysctl, hostInfo))
{
}

CPUMetrics CPUCollector::sample()
{
    // A failed read becomes an empty list. That list is also the next baseline, so the first good
    // reading after a failure is not comparable and shows idle as well.
    if (!m_machHost.processorLoad(m_currentTicks))
        m_currentTicks.clear();

    CPUMetrics metrics;
    metrics.allCores.reserve(m_currentTicks.size());
    double userSum = 0;
    double systemSum = 0;
    double idleSum = 0;
    // Cores are paired by index, which means nothing once their number has changed.
    const bool comparable = m_currentTicks.size() == m_previousTicks.size();
    for (std::size_t i = 0; i < m_currentTicks.size(); ++i) {
        CoreUsage core {.id = static_cast<int64_t>(i), .tierIndex = 0};
        if (comparable) {
            const MachHost::ProcessorTicks& now = m_currentTicks[i];
            const MachHost::ProcessorTicks& before = m_previousTicks[i];
            // Nice ticks count as user time. With gains of 30 user, 10 nice, 20 system and 40
            // idle, the core shows 40% user, 20% system and 60% usage.
            const double userDelta = gained(now.user, before.user) + gained(now.nice, before.nice);
            const double systemDelta = gained(now.system, before.system);
            const double idleDelta = gained(now.idle, before.idle);
            const double total = userDelta + systemDelta + idleDelta;
            // When no counter moved there is nothing to divide by, and the shares keep their
            // initial values.
            if (total > 0) {
                core.userPercent = userDelta / total * 100;
                core.systemPercent = systemDelta / total * 100;
            }
            core.usagePercent = clampedUsage(core.userPercent + core.systemPercent);
            // The overall shares come from summed ticks, not from averaged percentages, so a core
            // weighs as much as the ticks it gained.
            userSum += userDelta;
            systemSum += systemDelta;
            idleSum += idleDelta;
        }
        metrics.allCores.push_back(core);
    }
    // The new ticks become the baseline, and the older ones move to m_currentTicks, which the next
    // call fills or clears.
    std::swap(m_previousTicks, m_currentTicks);

    const double ticks = userSum + systemSum + idleSum;
    if (ticks > 0) {
        metrics.userUsage = userSum / ticks * 100;
        metrics.systemUsage = systemSum / ticks * 100;
        metrics.idleUsage = idleSum / ticks * 100;
    } else {
        // Reached on the first call, after a change in the core count and after a failed read.
        metrics.idleUsage = 100;
    }
    metrics.totalUsage = clampedUsage(metrics.userUsage + metrics.systemUsage);
    metrics.coreTiers = buildCoreTiers(metrics.allCores, m_hardwareProfile);

    const std::array<double, 3> loads = m_machHost.loadAverages();
    metrics.loadAverage1m = loads[0];
    metrics.loadAverage5m = loads[1];
    metrics.loadAverage15m = loads[2];
    metrics.timestamp = m_clock.now();
    metrics.uptimeSeconds = m_hostInfo.systemUptime();
    return metrics;
}

std::vector<CoreTierUsage> CPUCollector::buildCoreTiers(
    const std::vector<CoreUsage>& cores, const HardwareProfile& hardwareProfile)
{
    if (cores.empty())
        return {};
    const auto& tiers = hardwareProfile.perfTiers;
    int64_t covered = 0;
    for (const HardwareProfile::CoreTierInfo& tier : tiers)
        covered += tier.coreCount;
    // The split works by position, so a sum that differs from the core count would put cores in
    // the wrong tier. Fewer than two tiers leave nothing to split.
    if (tiers.size() < 2 || covered != static_cast<int64_t>(cores.size()))
        return {CoreTierUsage {.id = 0,
            .name = QStringLiteral("处理器核心"),
            .averagePercent = meanUsage(cores),
            .cores = cores}};

    std::vector<std::vector<CoreUsage>> received(tiers.size());
    std::size_t start = 0;
    // Walks the tiers backwards while the core index rises. With tiers of 4 and 6 cores, the
    // second tier takes cores 0 to 5 and the first takes 6 to 9; the result still lists the first
    // tier first.
    for (std::size_t t = tiers.size(); t-- > 0;) {
        // A negative count must become 0 before the cast, or it would turn into a huge size. Such
        // a count can get past the sum check: -2 and 12 also cover 10 cores.
        const std::size_t end = std::min(
            start + static_cast<std::size_t>(std::max<int64_t>(tiers[t].coreCount, 0)), cores.size());
        for (std::size_t i = start; i < end; ++i) {
            CoreUsage copy = cores[i];
            // This is the tier's id, not its position: the probe skips unusable levels, so the two
            // can differ.
            copy.tierIndex = tiers[t].id;
            received[t].push_back(copy);
        }
        start = end;
    }

    std::vector<CoreTierUsage> result;
    for (std::size_t t = 0; t < tiers.size(); ++t) {
        if (received[t].empty())
            continue;
        // The average and the count are taken before the initialiser below moves the cores out.
        const double average = meanUsage(received[t]);
        const int64_t count = static_cast<int64_t>(received[t].size());
        result.push_back(CoreTierUsage {.id = tiers[t].id,
            .name = tiers[t].displayName + QStringLiteral(" × ") + NumberText::integer(count),
            .averagePercent = average,
            .cores = std::move(received[t])});
    }
    return result;
}

// Values that cannot be read fall back to the host information or to a platform name, so a profile
// always results.
HardwareProfile CPUCollector::probeHardwareProfile(Sysctl& sysctl, const HostInfo& hostInfo)
{
    HardwareProfile profile;
    profile.chipName
        = DisplayName::from(sysctlString(sysctl, "machdep.cpu.brand_string").value_or(PlatformNames::chip()));
    profile.modelIdentifier = sysctlString(sysctl, "hw.model").value_or(PlatformNames::model());
    const int32_t cores = sysctlInt32(sysctl, "hw.ncpu").value_or(hostInfo.processorCount());
    profile.totalCores = std::max<int64_t>(cores, 1);
    profile.totalMemoryBytes = sysctlUInt64(sysctl, "hw.memsize").value_or(hostInfo.physicalMemory());

    const std::optional<int32_t> levels = sysctlInt32(sysctl, "hw.nperflevels");
    // Without a level count the loop does not run and the profile has no tiers, which makes
    // buildCoreTiers() return a single group.
    for (int32_t i = 0; levels && i < *levels; ++i) {
        const std::string prefix = "hw.perflevel" + std::to_string(i);
        const QString rawName = sysctlString(sysctl, prefix + ".name")
                                    .value_or(QStringLiteral("Tier ") + NumberText::integer(i));
        const std::optional<int32_t> logicalCpus = sysctlInt32(sysctl, prefix + ".logicalcpu");
        // A skipped level leaves a gap in the ids, since each tier keeps its level number.
        if (!logicalCpus || *logicalCpus < 1)
            continue;
        profile.perfTiers.push_back({.id = i,
            .rawName = rawName,
            .displayName = localizedTierName(rawName),
            .coreCount = *logicalCpus});
    }
    profile.isAppleSilicon = hostInfo.isAppleSilicon();
    return profile;
}

// Matches without regard to case. Other names, including the "Tier 0" kind made up by the probe,
// come back unchanged.
QString CPUCollector::localizedTierName(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("super"))
        return QStringLiteral("超级核 (Super)");
    if (lower == QLatin1String("performance"))
        return QStringLiteral("性能核 (P-Cores)");
    if (lower == QLatin1String("efficiency"))
        return QStringLiteral("能效核 (E-Cores)");
    return name;
}

std::optional<QString> CPUCollector::sysctlString(Sysctl& sysctl, std::string_view name)
{
    // The call with an empty buffer only asks for the size; the second call fetches the bytes.
    const std::optional<std::size_t> size = sysctl.byName(name, {});
    if (!size || *size == 0)
        return std::nullopt;
    std::vector<std::byte> buffer(*size);
    if (!sysctl.byName(name, buffer))
        return std::nullopt;
    // If there is no zero byte, the search ends at the buffer's end and the whole value is used.
    // Passing the length keeps the conversion inside the buffer.
    const auto end = std::find(buffer.begin(), buffer.end(), std::byte {0});
    const auto length = static_cast<qsizetype>(end - buffer.begin());
    return QString::fromUtf8(reinterpret_cast<const char*>(buffer.data()), length);
}

std::optional<int32_t> CPUCollector::sysctlInt32(Sysctl& sysctl, std::string_view name)
{
    return sysctlLittleEndian<int32_t>(sysctl, name);
}

std::optional<uint64_t> CPUCollector::sysctlUInt64(Sysctl& sysctl, std::string_view name)
{
    return sysctlLittleEndian<uint64_t>(sysctl, name);
}
