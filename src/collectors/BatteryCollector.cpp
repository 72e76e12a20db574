#include "collectors/BatteryCollector.h"

#include <algorithm>
#include <cmath>

namespace {

// A share in percent held to 0...100; not-a-number counts as 0.
double clampedPercent(double value)
{
    if (!(value >= 0))
        return 0;
    return std::min(value, 100.0);
}

} // namespace

BatteryCollector::BatteryCollector(PowerSources& powerSources, Registry& registry, const Clock& clock)
    : m_powerSources(powerSources)
    , m_registry(registry)
    , m_clock(clock)
{
}

std::optional<BatteryCollector::PowerSourceReading> BatteryCollector::parseIOPSPowerSource(
    const PropertyDictionary& description)
{
    if (description.string(QStringLiteral("Type")) != QStringLiteral("InternalBattery"))
        return std::nullopt;

    const auto capacity = [&description](const QString& key, double fallback) {
        const auto n = description.number(key);
        return n ? n->doubleValue() : fallback;
    };
    const double current = capacity(QStringLiteral("Current Capacity"), 0);
    const double max = capacity(QStringLiteral("Max Capacity"), 100);

    PowerSourceReading reading;
    // Without a usable maximum the current value is taken as the percentage itself, still
    // held to 0...100 so a stray figure never shows as more than a full battery.
    reading.chargePercent = clampedPercent(max > 0 ? current / max * 100 : current);
    reading.isCharging = description.boolean(QStringLiteral("Is Charging")).value_or(false);
    reading.isPluggedIn
        = description.string(QStringLiteral("Power Source State")) == QStringLiteral("AC Power");

    const auto minutes = description.number(
        reading.isCharging ? QStringLiteral("Time to Full Charge") : QStringLiteral("Time to Empty"));
    if (minutes) {
        const int64_t value = minutes->int64Value();
        if (value >= 1 && value <= 5999)
            reading.timeRemainingMinutes = value;
    }
    return reading;
}

BatteryMetrics BatteryCollector::mergeMetrics(bool iopsPresent, double iopsChargePercent, bool iopsIsCharging,
    bool iopsChargePluggedIn, std::optional<int64_t> iopsTimeRemainingMinutes,
    const std::optional<PropertyDictionary>& smartBatteryProps, Timestamp timestamp)
{
    bool present = iopsPresent;
    bool pluggedIn = iopsChargePluggedIn;
    std::optional<int64_t> adapterWatts;
    if (smartBatteryProps) {
        const PropertyDictionary& props = *smartBatteryProps;
        if (props.boolean(QStringLiteral("BatteryInstalled")) == true)
            present = true;
        if (const auto external = props.boolean(QStringLiteral("ExternalConnected")))
            pluggedIn = *external;
        if (const auto details = props.dictionary(QStringLiteral("AdapterDetails"))) {
            if (const auto watts = details->number(QStringLiteral("Watts"));
                watts && watts->int64Value() >= 1)
                adapterWatts = watts->int64Value();
        }
    }

    BatteryMetrics metrics;
    metrics.timestamp = timestamp;
    metrics.isPluggedIn = pluggedIn;
    metrics.adapterWatts = adapterWatts;
    if (!present)
        return metrics;

    metrics.isPresent = true;
    metrics.chargePercent = iopsChargePercent;
    metrics.isCharging = iopsIsCharging;
    metrics.timeRemainingMinutes = iopsTimeRemainingMinutes;
    if (!smartBatteryProps)
        return metrics;

    const PropertyDictionary& props = *smartBatteryProps;
    const auto number = [&props](const char* key) { return props.number(QString::fromLatin1(key)); };

    if (const auto charging = props.boolean(QStringLiteral("IsCharging")))
        metrics.isCharging = *charging;

    if (const auto cycles = number("CycleCount"); cycles && cycles->int64Value() >= 0)
        metrics.cycleCount = cycles->int64Value();

    const auto design = number("DesignCapacity");
    auto maximum = number("AppleRawMaxCapacity");
    if (!maximum)
        maximum = number("NominalChargeCapacity");
    if (design && maximum && design->doubleValue() > 0 && maximum->doubleValue() > 0)
        metrics.healthPercent = clampedPercent(maximum->doubleValue() / design->doubleValue() * 100);

    if (metrics.chargePercent == 0) {
        const auto current = number("CurrentCapacity");
        const auto max = number("MaxCapacity");
        if (current && max && max->doubleValue() > 0)
            metrics.chargePercent = clampedPercent(current->doubleValue() / max->doubleValue() * 100);
    }

    const auto voltage = number("Voltage");
    const auto amperage = number("InstantAmperage");
    if (voltage && amperage && voltage->doubleValue() > 0) {
        // The current is stored as the bit pattern of a signed value: negative while discharging.
        const auto milliamperes = static_cast<int64_t>(amperage->uint64Value());
        // Millivolts times milliamperes are microwatts.
        const double watts = voltage->doubleValue() * static_cast<double>(milliamperes) / 1'000'000.0;
        if (std::isfinite(watts) && std::fabs(watts) < 250)
            metrics.powerWatts = watts;
    }

    if (const auto temperature = number("Temperature"); temperature && temperature->doubleValue() > 0) {
        double t = temperature->doubleValue();
        if (t > 200)
            t /= 100; // hundredths of a degree
        if (t >= 5 && t <= 130)
            metrics.temperatureCelsius = t;
    }
    return metrics;
}

BatteryMetrics BatteryCollector::sample()
{
    std::optional<PowerSourceReading> reading;
    if (const auto sources = m_powerSources.snapshot()) {
        for (const auto& description : *sources) {
            if (description && (reading = parseIOPSPowerSource(*description)))
                break;
        }
    }

    std::optional<PropertyDictionary> smartBattery;
    if (auto services = m_registry.matchServices("AppleSmartBattery"); services && !services->empty())
        smartBattery = std::move(services->front()); // the first service only

    const PowerSourceReading values = reading.value_or(PowerSourceReading {});
    return mergeMetrics(reading.has_value(), values.chargePercent, values.isCharging, values.isPluggedIn,
        values.timeRemainingMinutes, smartBattery, m_clock.now());
}
