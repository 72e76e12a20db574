/*
 * Builds one thermal snapshot from two sensor sources and holds the rules that name, group, filter
 * and rank the readings. A sample asks the SMC client first, turns to the HID client just when no
 * SMC sensor belongs to the processor, and merges both lists by sensor id. The primary and the
 * highest temperature are taken from the merged list, so implausible values have already dropped
 * out of them. The rules are static and keep no state, so they can be called without a collector.
 * Classification depends on the order of its tests, because special names share prefixes with
 * general ones.
 */
#include "collectors/ThermalCollector.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <numeric>

#include <QLatin1StringView>

namespace {

bool isOneOf(QStringView key, std::span<const std::string_view> keys)
{
    return std::any_of(keys.begin(), keys.end(), [key](std::string_view candidate) {
        // The size is passed along because a string_view need not end in a zero. The match is
        // exact and case-sensitive: "Tp" and "TP" keys are different keys.
        return key == QLatin1StringView(candidate.data(), static_cast<qsizetype>(candidate.size()));
    });
}

// The words must be lower case, since the text has been lowered and the search itself is
// case-sensitive.
bool containsAny(const QString& lowered, std::initializer_list<const char16_t*> words)
{
    return std::any_of(words.begin(), words.end(),
        [&lowered](const char16_t* word) { return lowered.contains(QStringView(word)); });
}

// Needs at least two bytes; the callers check the size first. 0x2D, 0x80 gives 0x2D80.
uint16_t bigEndian16(std::span<const uint8_t> bytes)
{
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

} // namespace

ThermalCollector::ThermalCollector(
    Registry& registry, HidThermalApi& hidApi, const HostInfo& hostInfo, const Clock& clock)
    : smc(registry)
    , hid(hidApi)
    , m_hostInfo(hostInfo)
    , m_clock(clock)
{
    // The outcome is not checked here; it can be read from smc.isOpen().
    smc.open();
}

ThermalMetrics ThermalCollector::sample()
{
    const std::vector<TemperatureSensor> smcSensors = smc.readTemperatures();
    // One processor sensor from the SMC is enough to leave the HID sensors out of this sample
    // altogether, the non-processor ones included.
    const bool smcHasCPU = std::any_of(smcSensors.begin(), smcSensors.end(),
        [](const TemperatureSensor& sensor) { return sensor.category == SensorCategory::cpu; });
    const std::vector<TemperatureSensor> hidSensors
        = smcHasCPU ? std::vector<TemperatureSensor> {} : hid.readTemperatures();

    ThermalMetrics metrics;
    metrics.fans = smc.readFans();
    metrics.sensors = mergeAndFilterSensors(hidSensors, smcSensors);
    metrics.primaryCelsius = computePrimaryTemperature(metrics.sensors);
    // On an empty list max_element returns the end iterator, which must not be dereferenced;
    // maxCelsius then keeps its default.
    if (!metrics.sensors.empty()) {
        metrics.maxCelsius = std::max_element(metrics.sensors.begin(), metrics.sensors.end(),
            [](const TemperatureSensor& a, const TemperatureSensor& b) {
                return a.celsius < b.celsius;
            })->celsius;
    }
    metrics.timestamp = m_clock.now();
    // A raw state that maps to no known value is reported as nominal.
    metrics.thermalState
        = thermalHealthStateFromRaw(m_hostInfo.thermalStateRaw()).value_or(ThermalHealthState::nominal);
    return metrics;
}

// Also keeps NaN out of the merged list, whose sort and maximum need values that can be ordered.
bool ThermalCollector::isPlausibleTemperature(double celsius)
{
    return std::isfinite(celsius) && celsius >= 5 && celsius <= 130;
}

int ThermalCollector::sensorCategoryPriority(SensorCategory category)
{
    // The rank is the enumerator's own value, so reordering SensorCategory reorders the sensor
    // lists.
    return static_cast<int>(category);
}

// Matches substrings, and the first group that matches wins: a name holding both "soc" and "gpu"
// is a GPU sensor.
SensorCategory ThermalCollector::classifyHIDName(const QString& name)
{
    const QString lowered = name.toLower();
    if (containsAny(lowered, {u"gpu"}))
        return SensorCategory::gpu;
    if (containsAny(lowered, {u"nand", u"ssd", u"nvme"}))
        return SensorCategory::ssd;
    if (containsAny(lowered, {u"battery", u"gas gauge"}))
        return SensorCategory::battery;
    // Must come before the processor test, where "pmu tdie" would match "tdie". Kept as other,
    // these sensors serve computePrimaryTemperature as a later fallback, found there by name.
    if (containsAny(lowered, {u"pmu tdie", u"pmu tdev", u"pmu tcal"}))
        return SensorCategory::other;
    if (containsAny(lowered, {u"soc", u"cpu", u"pacc", u"eacc", u"tdie"}))
        return SensorCategory::cpu;
    if (containsAny(lowered, {u"ambient", u"palm", u"air", u"skin"}))
        return SensorCategory::ambient;
    return SensorCategory::other;
}

std::vector<TemperatureSensor> ThermalCollector::mergeAndFilterSensors(
    const std::vector<TemperatureSensor>& hidSensors, const std::vector<TemperatureSensor>& smcSensors)
{
    // One entry per id, the hottest reading winning: 60 and 62 degrees under the same id leave 62.
    // The SMC list is visited first, so its sensor survives a tie with a HID one.
    std::map<QString, TemperatureSensor> byId;
    const auto visit = [&byId](const std::vector<TemperatureSensor>& sensors) {
        for (const TemperatureSensor& sensor : sensors) {
            if (!isPlausibleTemperature(sensor.celsius))
                continue;
            const auto [it, inserted] = byId.try_emplace(sensor.id, sensor);
            // On a tie the sensor already there stays.
            if (!inserted && sensor.celsius > it->second.celsius)
                it->second = sensor;
        }
    };
    visit(smcSensors);
    visit(hidSensors);

    std::vector<TemperatureSensor> merged;
    merged.reserve(byId.size());
    for (auto& entry : byId)
        merged.push_back(std::move(entry.second));
    // Group rank first, then hotter before cooler, then id. Ids are unique after the merge, so no
    // two entries compare equal and the order does not vary between samples with the same
    // readings.
    std::sort(merged.begin(), merged.end(), [](const TemperatureSensor& a, const TemperatureSensor& b) {
        const int rankA = sensorCategoryPriority(a.category);
        const int rankB = sensorCategoryPriority(b.category);
        if (rankA != rankB)
            return rankA < rankB;
        if (a.celsius != b.celsius)
            return a.celsius > b.celsius;
        return a.id < b.id;
    });
    return merged;
}

double ThermalCollector::hotCoreAverage(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // A total order even with a NaN among the values (it sorts last), so the sort stays sound.
    std::sort(values.begin(), values.end(), [](double a, double b) {
        if (std::isnan(a) || std::isnan(b))
            return !std::isnan(a) && std::isnan(b);
        return a > b;
    });
    // The quarter is rounded up: 4 values average the hottest 1, 5 values the hottest 2, 10 values
    // the hottest 3. The result never exceeds the number of values, so the range below stays
    // inside the vector.
    const auto count = static_cast<std::size_t>(std::ceil(static_cast<double>(values.size()) * 0.25));
    const std::size_t k = std::max<std::size_t>(count, 1);
    return std::accumulate(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), 0.0)
        / static_cast<double>(k);
}

// Tries one group of sensors after another and answers with the first that has a member: SMC
// processor sensors, processor sensors of whatever source, "pmu tdie" sensors, then GPU sensors.
// Failing these, the hottest single sensor stands in; an empty list gives nothing.
std::optional<double> ThermalCollector::computePrimaryTemperature(
    const std::vector<TemperatureSensor>& sensors)
{
    const auto averageOf = [&sensors](auto&& belongs) -> std::optional<double> {
        std::vector<double> values;
        for (const TemperatureSensor& sensor : sensors) {
            if (belongs(sensor))
                values.push_back(sensor.celsius);
        }
        // An empty group must give nothing instead of the 0 that hotCoreAverage returns, or the
        // later groups would never be tried.
        if (values.empty())
            return std::nullopt;
        return hotCoreAverage(std::move(values));
    };

    if (auto value = averageOf([](const TemperatureSensor& s) {
            return s.category == SensorCategory::cpu && s.source == u"SMC";
        }))
        return value;
    if (auto value = averageOf([](const TemperatureSensor& s) { return s.category == SensorCategory::cpu; }))
        return value;
    if (auto value
        = averageOf([](const TemperatureSensor& s) { return s.name.toLower().contains(u"pmu tdie"); }))
        return value;
    if (auto value = averageOf([](const TemperatureSensor& s) { return s.category == SensorCategory::gpu; }))
        return value;
    if (sensors.empty())
        return std::nullopt;
    return std::max_element(sensors.begin(), sensors.end(),
        [](const TemperatureSensor& a, const TemperatureSensor& b) { return a.celsius < b.celsius; })
        ->celsius;
}

// Type names are four characters long, so "flt " and "ui8 " carry a trailing space. Too few bytes
// or an unknown type gives nothing; surplus bytes are ignored.
std::optional<double> ThermalCollector::decodeSMCNumericValue(
    std::span<const uint8_t> bytes, QStringView dataType)
{
    if (dataType == u"flt ") {
        if (bytes.size() < 4)
            return std::nullopt;
        // The float is read with its lowest byte first, unlike the integer and fixed-point types
        // below: 00 00 34 42 becomes 0x42340000, which is 45.0.
        const uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8
            | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        const auto value = static_cast<double>(std::bit_cast<float>(bits));
        if (!std::isfinite(value))
            return std::nullopt;
        return value;
    }
    if (dataType == u"sp78") {
        if (bytes.size() < 2)
            return std::nullopt;
        // Signed, with 8 fraction bits: 0x2D80 is 11648, and 11648 / 256 = 45.5. The cast to
        // int16_t has to precede the division, or negative values would come out as large positive
        // ones.
        return static_cast<double>(static_cast<int16_t>(bigEndian16(bytes))) / 256.0;
    }
    if (dataType == u"fpe2") {
        if (bytes.size() < 2)
            return std::nullopt;
        // Unsigned, with 2 fraction bits: 0x1F40 is 8000, and 8000 / 4 = 2000.
        return static_cast<double>(bigEndian16(bytes)) / 4.0;
    }
    if (dataType == u"ui8 ") {
        if (bytes.empty())
            return std::nullopt;
        return static_cast<double>(bytes[0]);
    }
    if (dataType == u"ui16") {
        if (bytes.size() < 2)
            return std::nullopt;
        return static_cast<double>(bigEndian16(bytes));
    }
    if (dataType == u"ui32") {
        if (bytes.size() < 4)
            return std::nullopt;
        // Each byte is widened before its shift; left as a promoted int, a first byte of 0x80 or
        // more would reach the sign bit.
        return static_cast<double>(static_cast<uint32_t>(bytes[0]) << 24
            | static_cast<uint32_t>(bytes[1]) << 16 | static_cast<uint32_t>(bytes[2]) << 8
            | static_cast<uint32_t>(bytes[3]));
    }
    return std::nullopt;
}

std::pair<QString, SensorCategory> ThermalCollector::describeSMCKey(const QString& key)
{
    // The titles end in an open parenthesis, which the key and the closing one complete, as in
    // "CPU 核心 (Tp01)".
    const auto described = [&key](const char16_t* title, SensorCategory category) {
        QString name = QString::fromUtf16(title);
        name += key;
        name += u')';
        return std::pair {name, category};
    };
    // The exact list goes before the prefixes: "Ts0P" and "Tm0P" would otherwise be taken as SoC
    // sensors.
    if (isOneOf(key, SMCClient::ambientSMCKeys))
        return described(u"机身 / 外围 (", SensorCategory::ambient);
    // "TCMb" has to be caught before the "TC" prefix, which would make it a processor core and let
    // it into the processor average.
    if (key.startsWith(u"TVD") || key == u"TCMb")
        return described(u"SoC 芯片热点 (", SensorCategory::other);
    if (key.startsWith(u"Tp"))
        return described(u"CPU 核心 (", SensorCategory::cpu);
    if (key.startsWith(u"Te"))
        return described(u"CPU 能效核 (", SensorCategory::cpu);
    if (key.startsWith(u"TC"))
        return described(u"CPU 核心 (", SensorCategory::cpu);
    if (key.startsWith(u"Tg") || key.startsWith(u"TG"))
        return described(u"GPU 核心 (", SensorCategory::gpu);
    if (key.startsWith(u"TH"))
        return described(u"SSD 固态硬盘 (", SensorCategory::ssd);
    // The longer prefix comes first; the remaining "TN" keys are not storage sensors.
    if (key.startsWith(u"TN0"))
        return described(u"SSD 固态硬盘 (", SensorCategory::ssd);
    if (key.startsWith(u"TN"))
        return described(u"硬件传感器 (", SensorCategory::other);
    if (key.startsWith(u"TB"))
        return described(u"电池传感器 (", SensorCategory::battery);
    if (key.startsWith(u"Ts"))
        return described(u"SoC 区域 (", SensorCategory::other);
    if (key.startsWith(u"Tm"))
        return described(u"SoC 封装 (", SensorCategory::other);
    if (key.startsWith(u"Ta"))
        return described(u"SoC 区域 (", SensorCategory::other);
    if (key.startsWith(u"TA") || key.startsWith(u"TW"))
        return described(u"机身 / 外围 (", SensorCategory::ambient);
    return described(u"硬件传感器 (", SensorCategory::other);
}

bool ThermalCollector::isPrimaryHardwareSMCKey(const QString& key)
{
    // "TVD" keys and "TCMb" are described as other, so they are admitted by name; a key such as
    // "Ts9X" is not primary.
    return describeSMCKey(key).second != SensorCategory::other || key.startsWith(u"TVD") || key == u"TCMb";
}

bool ThermalCollector::isIgnoredSMCKey(const QString& key)
{
    return isOneOf(key, SMCClient::ignoredSMCKeys) || key.startsWith(u"Tz");
}
