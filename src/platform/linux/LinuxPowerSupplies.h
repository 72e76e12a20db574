#pragma once

#include <dirent.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/PowerSources.h"
#include "platform/PropertyDictionary.h"
#include "platform/linux/LinuxKernelFile.h"
#include "platform/linux/LinuxRegistry.h"
#include "platform/linux/LinuxRoots.h"
#include "platform/linux/PowerSupplyUevent.h"

// The machine's batteries and adapters from /sys/class/power_supply. The internal
// batteries (type Battery, not of a peripheral's scope) are summed into one
// "InternalBattery" power source and one "AppleSmartBattery" registry entry, with the
// kernel's units converted to the keys' units (mAh, mV, mA, hundredths of a degree,
// minutes). A peripheral's battery (scope Device) is left out. One caller at a time.
class LinuxPowerSupplies final : public PowerSources {
public:
    // The two views of one walk of the power supplies.
    struct Reading {
        std::vector<std::optional<PropertyDictionary>> powerSources; // empty without a battery
        std::vector<std::optional<PropertyDictionary>> smartBatteries; // empty without a battery bay
    };

    LinuxPowerSupplies(LinuxRoots roots, const Clock& clock);
    ~LinuxPowerSupplies() override;
    LinuxPowerSupplies(const LinuxPowerSupplies&) = delete;
    LinuxPowerSupplies& operator=(const LinuxPowerSupplies&) = delete;

    std::optional<std::vector<std::optional<PropertyDictionary>>> snapshot() override;

    // The "AppleSmartBattery" services: one entry when the machine has a battery bay.
    std::optional<std::vector<std::optional<PropertyDictionary>>> smartBatteryServices();
    // smartBatteryServices() for LinuxRegistry::addServiceClass; valid while this object lives.
    LinuxRegistry::ServiceReader smartBatteryReader();

    static PowerSupplyUevent parseUevent(std::string_view text);
    static Reading describe(std::span<const PowerSupplyUevent> supplies);

private:
    enum class View { powerSources, smartBattery };
    const std::optional<Reading>& reading(View view);
    std::optional<Reading> walk();

    LinuxRoots m_roots;
    const Clock& m_clock;
    std::string m_classPath;
    DIR* m_classDir = nullptr;
    std::map<std::string, LinuxKernelFile, std::less<>> m_uevents;
    std::vector<PowerSupplyUevent> m_supplies;
    std::vector<std::string_view> m_seen; // names listed by the current walk

    // Both views of one reading (the power sources, then the registry entry) come from
    // one walk, so each uevent is read once per reading.
    std::optional<Reading> m_last;
    double m_lastTime = 0;
    bool m_hasLast = false;
    bool m_servedPowerSources = false;
    bool m_servedSmartBattery = false;
};
