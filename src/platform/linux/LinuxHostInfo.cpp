/*
 * Answers questions about the machine from the C library, the /proc tree under the given roots and
 * two callbacks. The constructor settles the processor question once, so later calls return a
 * stored flag. The process id is kept after its first use, and the other answers are worked out on
 * each call. A figure that cannot be had becomes a plain value instead of an error: one processor,
 * zero bytes of memory, thermal state 0, low power mode off.
 */
#include "platform/linux/LinuxHostInfo.h"

#include "platform/linux/LinuxKernelFile.h"
#include "platform/linux/LinuxSysctl.h"

#include <algorithm>
#include <ctime>
#include <sys/utsname.h>
#include <unistd.h>
#include <utility>

LinuxHostInfo::LinuxHostInfo(const LinuxRoots& roots)
    : m_roots(roots)
{
    utsname name {};
    // Without a machine name the flag keeps its default of false and cpuinfo is not opened.
    if (uname(&name) != 0)
        return;
    LinuxKernelFile cpuinfo(roots.proc + "/cpuinfo", 16 * 1024 * 1024, LinuxKernelFile::Delivery::records);
    if (const auto text = cpuinfo.read())
        m_appleSilicon = isAppleSiliconCpu(*text, name.machine);
}

void LinuxHostInfo::setThermalStateSource(std::function<int64_t()> source)
{
    m_thermalState = std::move(source);
}

void LinuxHostInfo::setLowPowerModeSource(std::function<bool()> source)
{
    m_lowPowerMode = std::move(source);
}

double LinuxHostInfo::systemUptime() const
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 5 s and 250000000 ns give 5.25. Setting the wall clock does not move this clock.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int32_t LinuxHostInfo::processorCount() const
{
    // From the tree the other figures come from, so a recorded machine is counted, not this one.
    return std::max(LinuxSysctl::onlineProcessorCount(m_roots).value_or(1), int32_t {1});
}

uint64_t LinuxHostInfo::physicalMemory() const
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf() reports failure as -1, which the casts below would turn into a huge unsigned
    // number.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

int32_t LinuxHostInfo::processIdentifier() const
{
    // Asked for every process row; the program never forks without exec.
    static const auto pid = static_cast<int32_t>(getpid());
    return pid;
}

bool LinuxHostInfo::isLowPowerModeEnabled() const
{
    return m_lowPowerMode ? m_lowPowerMode() : false;
}

int64_t LinuxHostInfo::thermalStateRaw() const
{
    return m_thermalState ? m_thermalState() : 0;
}

bool LinuxHostInfo::isAppleSilicon() const
{
    return m_appleSilicon;
}

bool LinuxHostInfo::isAppleSiliconCpu(std::string_view cpuinfo, std::string_view machine)
{
    if (machine != "aarch64" && machine != "arm64")
        return false;
    while (!cpuinfo.empty()) {
        const auto newline = cpuinfo.find('\n');
        auto line = cpuinfo.substr(0, newline);
        // A last line without a newline was taken whole above; the empty rest then ends the loop.
        cpuinfo = newline == std::string_view::npos ? std::string_view() : cpuinfo.substr(newline + 1);
        if (!line.starts_with("CPU implementer"))
            continue;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        line.remove_prefix(colon + 1);
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            continue;
        line.remove_prefix(first);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        // The first implementer line that has a value decides for the whole machine; later
        // processors are not looked at.
        return line == "0x61";
    }
    return false;
}
