/*
 * Presents the kernel's thermal zones as the temperature services of HidThermalApi. createClient()
 * lists the zones once and stores them in the client, so a zone that appears later is found only
 * by a new client. setMatching() stores a filter that copyServices() applies, copyProperty()
 * describes a zone, and copyEvent() reads its temperature into an event from which getFloatValue()
 * takes the number. Handles are shared pointers to a common base, and each method casts its handle
 * to the class it needs, so a null handle or one of another kind gives an empty result, not a
 * crash.
 */
#include "platform/linux/LinuxHidThermal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <set>
#include <string>

#include "platform/linux/SysfsAttribute.h"
#include "platform/linux/SysfsDirectory.h"

namespace fs = std::filesystem;

namespace {

class Zone final : public HidThermalApi::Object {
public:
    Zone(SysfsAttribute zoneTemperature, std::optional<QString> productName)
        : temperature(std::move(zoneTemperature))
        , product(std::move(productName))
    {
    }

    SysfsAttribute temperature;
    std::optional<QString> product;
};

// The zones are in order of their number. An empty matching lets all of them through.
class Client final : public HidThermalApi::Object {
public:
    std::vector<HidThermalApi::Handle> zones;
    std::map<QString, int64_t> matching;
};

// Holds the temperature as it was when copyEvent() ran; a later reading makes a new event.
class Event final : public HidThermalApi::Object {
public:
    explicit Event(double value)
        : celsius(value)
    {
    }

    double celsius;
};

// The detour over unsigned char is needed because std::tolower is undefined for negative values,
// which a plain char can hold.
std::string lowered(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// The thermal core names a zone's hwmon device after the zone's type with '-' made '_'.
std::string hwmonName(std::string_view name)
{
    // Chip names and zone types both pass through here before they are compared, so "soc-thermal"
    // and "soc_thermal" count as equal.
    std::string result(name);
    std::replace(result.begin(), result.end(), '-', '_');
    return result;
}

// The whole rest of the name must be a number: with the prefix "hwmon", "hwmon3" gives 3, while
// "hwmon" and "hwmon3x" give nothing.
std::optional<int> zoneNumber(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(name.data() + prefix.size(), name.data() + name.size(), number);
    if (error != std::errc {} || end != name.data() + name.size())
        return std::nullopt;
    return number;
}

bool hasHwmonDevice(const fs::path& zone)
{
    std::error_code error;
    // A directory that cannot be opened sets the error code and yields no entries, so the zone
    // counts as having no hwmon device.
    for (const fs::directory_entry& entry : fs::directory_iterator(zone, error)) {
        if (zoneNumber(entry.path().filename().native(), "hwmon"))
            return true;
    }
    return false;
}

// The set stays empty when the hwmon class is missing; a chip without a readable name is passed
// over.
std::set<std::string> hwmonChipNames(const LinuxRoots& roots)
{
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(roots.sys + "/class/hwmon", error)) {
        if (const auto chip = SysfsDirectory::open(entry.path().string())) {
            if (const auto name = chip->readText("name"))
                names.insert(hwmonName(*name));
        }
    }
    return names;
}

bool matches(const std::map<QString, int64_t>& matching)
{
    // Each entry must be one of the two known pairs. An empty map therefore matches, and an
    // unknown key or another value rules out all zones.
    return std::all_of(matching.begin(), matching.end(), [](const auto& entry) {
        const auto& [key, value] = entry;
        return (key == u"PrimaryUsagePage" && value == HidThermalApi::temperatureUsagePage)
            || (key == u"PrimaryUsage" && value == HidThermalApi::temperatureUsage);
    });
}

} // namespace

LinuxHidThermal::LinuxHidThermal(LinuxRoots roots)
    : m_roots(std::move(roots))
{
}

// True also on a machine without thermal zones: there the list of services is simply empty.
bool LinuxHidThermal::provides(Function) const
{
    return true;
}

// Puts a class word in front of the zone's type, chosen by the first class with a hint found
// anywhere in it. "x86_pkg_temp" becomes "CPU x86_pkg_temp", and a type without a known hint gets
// "Sensor".
QString LinuxHidThermal::productName(std::string_view zoneType)
{
    // The class words follow the order in which the reader tests its own words, so a type
    // that holds one of those words never contradicts the class put in front of it.
    struct ClassWords {
        const char* word;
        std::initializer_list<std::string_view> hints;
    };
    static const std::initializer_list<ClassWords> classes {
        {"GPU", {"gpu"}},
        {"SSD", {"nvme", "ssd", "nand", "disk"}},
        {"Battery", {"bat"}},
        {"CPU", {"cpu", "pkg", "soc", "core", "x86", "b0d4", "proc", "tdie", "tctl"}},
        {"Ambient", {"acpitz", "skin", "tskn", "amb", "board", "wifi", "iwl", "wlan", "ath1", "mt7"}},
        {"Chipset", {"pch"}},
        {"Memory", {"mem", "ddr", "dimm"}},
    };
    // Lower case serves the search only; the result keeps the kernel's spelling, so "B0D4" becomes
    // "CPU B0D4".
    const std::string type = lowered(zoneType);
    const char* word = "Sensor";
    // The order decides when several classes fit: "gpu_mem" holds hints of both GPU and Memory and
    // becomes "GPU gpu_mem".
    for (const ClassWords& entry : classes) {
        if (std::any_of(entry.hints.begin(), entry.hints.end(),
                [&type](std::string_view hint) { return type.find(hint) != std::string::npos; })) {
            word = entry.word;
            break;
        }
    }
    return QLatin1StringView(word) + u' '
        + QString::fromUtf8(zoneType.data(), static_cast<qsizetype>(zoneType.size()));
}

// Keeps the zones that have no hwmon device showing the same sensor. If the thermal class cannot
// be listed, the client is still valid and has no zones.
HidThermalApi::Handle LinuxHidThermal::createClient()
{
    const std::set<std::string> chips = hwmonChipNames(m_roots);
    std::vector<std::pair<int, fs::path>> zones;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_roots.sys + "/class/thermal", error)) {
        if (const auto number = zoneNumber(entry.path().filename().native(), "thermal_zone"))
            zones.emplace_back(*number, entry.path());
    }
    // Sorting by the parsed number puts thermal_zone2 before thermal_zone10, which sorting by name
    // would not, and makes the order independent of the directory's.
    std::sort(zones.begin(), zones.end());

    auto client = std::make_shared<Client>();
    for (const auto& [number, path] : zones) {
        // Two tests find a hwmon device: a hwmon entry in the zone's own directory here, and below
        // a chip anywhere in the hwmon class that bears the name of the zone's type.
        if (hasHwmonDevice(path))
            continue;
        auto opened = SysfsDirectory::open(path.string());
        if (!opened)
            continue;
        // Shared, because the temperature attribute built from it outlives this pass of the loop.
        const auto directory = std::make_shared<const SysfsDirectory>(std::move(*opened));
        const auto type = directory->readText("type");
        if (type && chips.contains(hwmonName(*type)))
            continue;
        // A zone whose type cannot be read has no product; the reader names it itself.
        std::optional<QString> product = type ? std::optional(productName(*type)) : std::nullopt;
        client->zones.push_back(
            std::make_shared<Zone>(SysfsAttribute(directory, "temp"), std::move(product)));
    }
    return client;
}

// Replaces the earlier filter as a whole. It takes effect at the next copyServices(); lists
// already handed out stay as they are.
void LinuxHidThermal::setMatching(const Handle& client, const std::map<QString, int64_t>& matching)
{
    if (auto* target = dynamic_cast<Client*>(client.get()))
        target->matching = matching;
}

// Nothing means that the handle is no client; an empty list means that the filter fits no zone or
// that there is none. The list shares the zones with the client, so they stay valid after the
// client is released.
std::optional<std::vector<HidThermalApi::Handle>> LinuxHidThermal::copyServices(const Handle& client)
{
    const auto* source = dynamic_cast<const Client*>(client.get());
    if (!source)
        return std::nullopt;
    if (!matches(source->matching))
        return std::vector<Handle> {};
    return source->zones;
}

// A zone without a product name answers that key like an unknown one, with nothing.
std::optional<PropertyDictionary::Value> LinuxHidThermal::copyProperty(
    const Handle& service, const QString& key)
{
    const auto* zone = dynamic_cast<const Zone*>(service.get());
    if (!zone)
        return std::nullopt;
    if (key == u"Product" && zone->product)
        return *zone->product;
    if (key == u"PrimaryUsagePage")
        return PropertyNumber::fromInt(temperatureUsagePage);
    if (key == u"PrimaryUsage")
        return PropertyNumber::fromInt(temperatureUsage);
    return std::nullopt;
}

// Reads the sensor on each call. The kernel gives thousandths of a degree, so 45500 becomes 45.5.
// A failed read gives a null handle and not an event with a made-up value.
HidThermalApi::Handle LinuxHidThermal::copyEvent(const Handle& service, int64_t eventType, int32_t, int64_t)
{
    auto* zone = dynamic_cast<Zone*>(service.get());
    if (!zone || eventType != temperatureEventType)
        return nullptr;
    const auto millidegrees = zone->temperature.readInteger();
    if (!millidegrees)
        return nullptr;
    return std::make_shared<Event>(static_cast<double>(*millidegrees) / 1000.0);
}

// The 0 for a wrong handle or field looks the same as a real 0 °C, so callers have to check the
// event for null first.
double LinuxHidThermal::getFloatValue(const Handle& event, int32_t field)
{
    const auto* source = dynamic_cast<const Event*>(event.get());
    if (!source || field != temperatureLevelField)
        return 0;
    return source->celsius;
}
