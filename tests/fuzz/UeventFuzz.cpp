#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/linux/LinuxGpuAccelerators.h"
#include "platform/linux/LinuxPowerSupplies.h"

// The input is a set of power-supply uevent files separated by NUL bytes, summed as one
// machine's batteries and adapters; the whole input is also read as a DRM device's uevent.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<PowerSupplyUevent> supplies;
    std::string_view rest = input;
    while (supplies.size() < 8) {
        const auto end = rest.find('\0');
        supplies.push_back(LinuxPowerSupplies::parseUevent(rest.substr(0, end)));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    const auto reading = LinuxPowerSupplies::describe(supplies);
    if (reading.powerSources.size() > 1 || reading.smartBatteries.size() > 1)
        __builtin_trap();
    if (!reading.powerSources.empty() && reading.smartBatteries.empty())
        __builtin_trap(); // a power source always has its registry entry

    const auto identity = LinuxGpuAccelerators::parseDeviceUevent(input);
    if (identity.driver.size() > input.size())
        __builtin_trap();
    return 0;
}
