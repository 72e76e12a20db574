// Feeds arbitrary text to the parsers of the processor sources: /proc/stat, /proc/loadavg,
// /proc/cpuinfo and the kernel's CPU lists.
#include "platform/linux/LinuxHostInfo.h"
#include "platform/linux/LinuxMachHost.h"
#include "platform/linux/LinuxSysctl.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    static std::vector<LinuxMachHost::ProcessorRow> rows;
    if (LinuxMachHost::parseProcessorRows(text, rows)) {
        // Strictly rising numbers rule out duplicates as well as disorder.
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (rows[i].cpu <= rows[i - 1].cpu)
                std::abort();
        }
        // Success promises at least one row, which back() relies on. As the numbers rise, checking
        // the last one bounds them all.
        if (rows.back().cpu > LinuxMachHost::maxCpuNumber)
            std::abort();
    } else if (!rows.empty()) {
        // A failed parse must leave the vector empty. It is static, so rows of an earlier input
        // could otherwise pass for this one's.
        std::abort();
    }

    for (const double load : LinuxMachHost::parseLoadAverages(text)) {
        if (!std::isfinite(load) || load < 0)
            std::abort();
    }

    if (const auto model = LinuxSysctl::parseModelName(text); model && model->empty())
        std::abort();
    LinuxHostInfo::isAppleSiliconCpu(text, "aarch64");

    static std::vector<int32_t> cpus;
    if (LinuxSysctl::parseCpuList(text, cpus)) {
        // Starting at 1 lets an empty or one-entry list through, as neither has neighbours to
        // compare.
        for (std::size_t i = 1; i < cpus.size(); ++i) {
            if (cpus[i] <= cpus[i - 1])
                std::abort();
        }
    }
    return 0;
}
