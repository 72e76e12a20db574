#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MachHost.h"
#include "platform/linux/LinuxKernelFile.h"
#include "platform/linux/LinuxMeminfo.h"
#include "platform/linux/LinuxRoots.h"

// Processor ticks from /proc/stat, page counts from /proc/meminfo (plus the compressed
// swap of zswap and zram), load averages from /proc/loadavg. Used from one thread.
class LinuxMachHost final : public MachHost {
public:
    // One `cpuN` row of /proc/stat, already folded into the four counters.
    struct ProcessorRow {
        int32_t cpu = 0;
        ProcessorTicks ticks;
        bool operator==(const ProcessorRow&) const = default;
    };

    // CPU numbers above this are taken for garbage.
    static constexpr int32_t maxCpuNumber = 65535;

    LinuxMachHost(const LinuxRoots& roots, LinuxMeminfo& meminfo);

    bool processorLoad(std::vector<ProcessorTicks>& ticks) override;
    std::optional<VmStatistics> vmStatistics64() override;
    int64_t pageSize() const override;
    std::array<double, 3> loadAverages() override;

    // The `cpuN` rows of /proc/stat in file order: user, nice, system+irq+softirq and
    // idle+iowait; steal and guest time stay out. False (rows emptied) when there is no row,
    // a row is malformed, or the CPU numbers do not rise.
    static bool parseProcessorRows(std::string_view text, std::vector<ProcessorRow>& rows);

    // The three averages of /proc/loadavg; a slot that does not parse as a finite,
    // non-negative number stays 0.
    static std::array<double, 3> parseLoadAverages(std::string_view text);

    // Names ("zram0") of the zram devices that /proc/swaps lists as swap.
    static void parseZramSwapDevices(std::string_view text, std::vector<std::string>& names);

    // The memory a zram device uses (third field of its mm_stat), in bytes.
    static std::optional<uint64_t> parseZramUsedBytes(std::string_view text);

private:
    uint64_t zramSwapBytes(uint64_t swapTotal);

    LinuxRoots m_roots;
    LinuxMeminfo& m_meminfo;
    int64_t m_pageSize = 0;
    LinuxKernelFile m_stat;
    LinuxKernelFile m_loadavg;
    std::vector<ProcessorRow> m_rows;
    // The highest value reported so far, per CPU number: idle+iowait in particular can step
    // back when the kernel re-attributes sleep time, and callers count on counters only growing.
    std::vector<ProcessorTicks> m_held;

    std::optional<uint64_t> m_zramSwapTotal; // SwapTotal when the device list below was read
    std::vector<std::string> m_zramNames;
    std::vector<LinuxKernelFile> m_zramStats;
};
