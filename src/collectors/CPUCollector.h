#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <QString>

#include "models/CPUMetrics.h"
#include "models/CoreTierUsage.h"
#include "models/CoreUsage.h"
#include "models/HardwareProfile.h"
#include "platform/Clock.h"
#include "platform/HostInfo.h"
#include "platform/MachHost.h"
#include "platform/Sysctl.h"

// One processor reading per call: overall, per-core and per-tier shares since the previous
// call, load averages and uptime. Describes the machine once, when created (on the main
// thread); sample() runs on the collector queue and keeps only the previous counters.
class CPUCollector {
public:
    // Probes the hardware profile at once.
    CPUCollector(MachHost& machHost, Sysctl& sysctl, const HostInfo& hostInfo, const Clock& clock);
    CPUCollector(const CPUCollector&) = delete;
    CPUCollector& operator=(const CPUCollector&) = delete;

    const HardwareProfile& hardwareProfile() const { return m_hardwareProfile; }

    // Never fails: an unreadable processor load gives a reading without cores, all idle.
    CPUMetrics sample();

    static HardwareProfile probeHardwareProfile(Sysctl& sysctl, const HostInfo& hostInfo);

    // Groups the cores by the profile's performance tiers; the last tier takes the lowest
    // core indices. One tier of all cores when the tiers do not cover the cores exactly.
    static std::vector<CoreTierUsage> buildCoreTiers(
        const std::vector<CoreUsage>& cores, const HardwareProfile& hardwareProfile);

    // The value up to its first NUL byte as UTF-8 (bad sequences become U+FFFD).
    static std::optional<QString> sysctlString(Sysctl& sysctl, std::string_view name);
    static std::optional<int32_t> sysctlInt32(Sysctl& sysctl, std::string_view name);
    static std::optional<uint64_t> sysctlUInt64(Sysctl& sysctl, std::string_view name);

private:
    static QString localizedTierName(const QString& name);

    MachHost& m_machHost;
    const HostInfo& m_hostInfo;
    const Clock& m_clock;
    std::vector<MachHost::ProcessorTicks> m_previousTicks;
    std::vector<MachHost::ProcessorTicks> m_currentTicks; // storage reused by every reading
    HardwareProfile m_hardwareProfile;
};
