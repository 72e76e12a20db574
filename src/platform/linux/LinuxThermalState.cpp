/*
 * Finds the kernel's temperature thresholds and alarms under sysfs once, then grades the present
 * state from them. The constructor keeps the attributes whose name or type maps to a level above
 * 0, and read() takes fresh values from just those. An attribute that can't be read adds nothing
 * to the result.
 */
#include "platform/linux/LinuxThermalState.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// With the error code given, a directory that can't be opened yields an empty list. The order is
// by text, so thermal_zone10 comes before thermal_zone2; read() takes a maximum and doesn't depend
// on it.
std::vector<fs::path> entriesStartingWith(const std::string& directory, std::string_view prefix)
{
    std::vector<fs::path> paths;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        if (entry.path().filename().native().starts_with(prefix))
            paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

int64_t tripLevel(std::string_view type)
{
    if (type == "critical" || type == "hot")
        return 3;
    if (type == "passive")
        return 2;
    // Reaching any active trip means the lowest one is reached too: the fans have started.
    if (type == "active")
        return 1;
    return 0;
}

int64_t alarmLevel(std::string_view attribute)
{
    if (attribute.ends_with("_crit_alarm"))
        return 3;
    if (attribute.ends_with("_max_alarm"))
        return 2;
    return 0;
}

} // namespace

LinuxThermalState::LinuxThermalState(const LinuxRoots& roots)
{
    for (const fs::path& path : entriesStartingWith(roots.sys + "/class/thermal", "thermal_zone")) {
        auto opened = SysfsDirectory::open(path.string());
        if (!opened)
            continue;
        // Shared, because the attributes made from this directory are kept after the loop has
        // moved on.
        const auto directory = std::make_shared<const SysfsDirectory>(std::move(*opened));
        Zone zone {SysfsAttribute(directory, "temp"), {}};
        for (const fs::path& trip : entriesStartingWith(path.string(), "trip_point_")) {
            const std::string name = trip.filename().string();
            // The type file leads to its threshold: trip_point_0_type loses its five last
            // characters and becomes trip_point_0_temp.
            if (!name.ends_with("_type"))
                continue;
            const auto type = directory->readText(name.c_str());
            const int64_t level = type ? tripLevel(*type) : 0;
            if (level > 0)
                zone.trips.push_back(
                    {SysfsAttribute(directory, name.substr(0, name.size() - 5) + "_temp"), level});
        }
        // A zone without a graded trip could never raise the state, so its temperature isn't kept
        // for reading.
        if (!zone.trips.empty())
            m_zones.push_back(std::move(zone));
    }

    for (const fs::path& path : entriesStartingWith(roots.sys + "/class/hwmon", "hwmon")) {
        auto opened = SysfsDirectory::open(path.string());
        if (!opened)
            continue;
        const auto directory = std::make_shared<const SysfsDirectory>(std::move(*opened));
        for (const fs::path& attribute : entriesStartingWith(path.string(), "temp")) {
            const std::string name = attribute.filename().string();
            // For example temp1_crit_alarm is kept with level 3, while temp1_input gets 0 and is
            // passed over.
            if (const int64_t level = alarmLevel(name); level > 0)
                m_alarms.push_back({SysfsAttribute(directory, name), level});
        }
    }
}

int64_t LinuxThermalState::read() const
{
    int64_t state = 0;
    for (Zone& zone : m_zones) {
        const auto temperature = zone.temperature.readInteger();
        if (!temperature)
            continue;
        // With trips passive at 80000 and critical at 100000, a temperature of 85000 reaches the
        // first alone and gives 2.
        for (Threshold& trip : zone.trips) {
            // A trip at or below 0 °C is the kernel's mark of an unused trip point.
            const auto threshold = trip.attribute.readInteger();
            if (threshold && *threshold > 0 && *temperature >= *threshold)
                state = std::max(state, trip.level);
        }
    }
    for (Threshold& alarm : m_alarms) {
        const auto raised = alarm.attribute.readInteger();
        if (raised && *raised != 0)
            state = std::max(state, alarm.level);
    }
    return state;
}
