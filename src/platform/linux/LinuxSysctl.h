#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Sysctl.h"
#include "platform/linux/LinuxKernelFile.h"
#include "platform/linux/LinuxMeminfo.h"
#include "platform/linux/LinuxRoots.h"

// The named values from /proc/cpuinfo, DMI or the device tree, /proc/meminfo, the processor topology
// in /sys and the memory pressure stall information; the numbered interface list comes from
// the reader handed in. Safe from any thread.
class LinuxSysctl final : public Sysctl {
public:
    using MibReader = std::function<std::optional<std::size_t>(std::span<const int>, std::span<std::byte>)>;

    // Memory stall shares over the last 10 seconds, per cent.
    struct MemoryPressure {
        double someAvg10 = 0;
        double fullAvg10 = 0;
        bool operator==(const MemoryPressure&) const = default;
    };

    // One performance level: level 0 holds the processors with the highest numbers.
    struct PerfLevel {
        std::string_view name;
        int32_t logicalCpus = 0;
        bool operator==(const PerfLevel&) const = default;
    };

    // The swap and pressure values taken right after a memory reading share its copy of
    // /proc/meminfo.
    static constexpr std::chrono::milliseconds meminfoShareAge = LinuxMeminfo::shareAge;

    // An empty `mibReader` makes every numbered read fail.
    LinuxSysctl(const LinuxRoots& roots, LinuxMeminfo& meminfo, MibReader mibReader = {});

    std::optional<std::size_t> byName(std::string_view name, std::span<std::byte> buffer) override;
    std::optional<std::size_t> byMib(std::span<const int> mib, std::span<std::byte> buffer) override;

    // The processors online in the tree at `roots`: the sysfs online list, else the "cpuN" rows of
    // /proc/stat; nothing when neither can be read.
    static std::optional<int32_t> onlineProcessorCount(const LinuxRoots& roots);

    // The first "model name" of /proc/cpuinfo, trimmed; nothing when missing or blank.
    static std::optional<std::string> parseModelName(std::string_view cpuinfo);

    // A DMI product or board name that only holds a firmware placeholder.
    static bool isPlaceholderName(std::string_view name);

    // A kernel CPU list ("0-3,8,10-11") in rising order; false on garbage.
    static bool parseCpuList(std::string_view text, std::vector<int32_t>& cpus);

    // The "some" and "full" avg10 values of /proc/pressure/memory ("full" counts 0 when absent).
    static std::optional<MemoryPressure> parseMemoryPressure(std::string_view text);

    // 4 critical, 2 warning, 1 normal from whichever of the two sources could be read;
    // nothing when neither could.
    static std::optional<int32_t> pressureLevel(
        const std::optional<MemoryPressure>& pressure, const std::optional<LinuxMeminfo::Values>& meminfo);

    // Levels from the class name of each online processor in processor order: each class
    // must be one unbroken run, and fewer than two classes mean no levels.
    static std::vector<PerfLevel> perfLevelsFromClasses(const std::vector<std::string_view>& classOfCpu);

private:
    std::vector<PerfLevel> perfLevels() const;
    std::optional<std::string> machineModel() const;
    std::optional<std::size_t> swapUsage(std::span<std::byte> buffer);
    std::optional<int32_t> currentPressureLevel();

    LinuxRoots m_roots;
    LinuxMeminfo& m_meminfo;
    MibReader m_mibReader;
    std::mutex m_pressureMutex;
    LinuxKernelFile m_pressure;
};
