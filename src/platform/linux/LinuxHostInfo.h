#pragma once

#include <functional>
#include <string_view>

#include "platform/HostInfo.h"
#include "platform/linux/LinuxRoots.h"

// Host facts from the clocks, sysconf, /proc/cpuinfo and the processors online in the tree. The thermal state
// and the power-saving mode come from other backends, handed in by whoever builds this one.
class LinuxHostInfo final : public HostInfo {
public:
    explicit LinuxHostInfo(const LinuxRoots& roots = {});

    // Set before the first use; an unset source reads 0 (nominal) and false.
    void setThermalStateSource(std::function<int64_t()> source);
    void setLowPowerModeSource(std::function<bool()> source);

    double systemUptime() const override;
    int32_t processorCount() const override;
    uint64_t physicalMemory() const override;
    int32_t processIdentifier() const override;
    bool isLowPowerModeEnabled() const override;
    int64_t thermalStateRaw() const override;
    bool isAppleSilicon() const override;

    // True for an arm64 machine whose /proc/cpuinfo names implementer 0x61.
    static bool isAppleSiliconCpu(std::string_view cpuinfo, std::string_view machine);

private:
    LinuxRoots m_roots;
    bool m_appleSilicon = false;
    std::function<int64_t()> m_thermalState;
    std::function<bool()> m_lowPowerMode;
};
