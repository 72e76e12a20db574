#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <QString>
#include <QStringView>

#include "collectors/HIDThermalClient.h"
#include "collectors/SMCClient.h"
#include "models/SensorCategory.h"
#include "models/TemperatureSensor.h"
#include "models/ThermalMetrics.h"
#include "platform/Clock.h"
#include "platform/HidThermalApi.h"
#include "platform/HostInfo.h"
#include "platform/Registry.h"

// One thermal reading per call: every plausible temperature sensor, named, grouped and
// ordered, the temperature that stands for the processor, the hottest one, the fans and the
// system's thermal state. Created on the main thread; sample() runs on the collector queue.
class ThermalCollector {
public:
    // Opens the sensor controller at once.
    ThermalCollector(Registry& registry, HidThermalApi& hidApi, const HostInfo& hostInfo, const Clock& clock);
    ThermalCollector(const ThermalCollector&) = delete;
    ThermalCollector& operator=(const ThermalCollector&) = delete;

    // Never fails.
    ThermalMetrics sample();

    // Finite and within 5...130 degrees, both ends included.
    static bool isPlausibleTemperature(double celsius);
    // The rank of a group in every sensor list: cpu first, other last.
    static int sensorCategoryPriority(SensorCategory category);
    static SensorCategory classifyHIDName(const QString& name);
    static std::vector<TemperatureSensor> mergeAndFilterSensors(
        const std::vector<TemperatureSensor>& hidSensors, const std::vector<TemperatureSensor>& smcSensors);
    // The mean of the hottest quarter of the values (at least one); 0 for none.
    static double hotCoreAverage(std::vector<double> values);
    static std::optional<double> computePrimaryTemperature(const std::vector<TemperatureSensor>& sensors);

    // The controller's key vocabulary.
    static std::optional<double> decodeSMCNumericValue(std::span<const uint8_t> bytes, QStringView dataType);
    static std::pair<QString, SensorCategory> describeSMCKey(const QString& key);
    static bool isPrimaryHardwareSMCKey(const QString& key);
    static bool isIgnoredSMCKey(const QString& key);

private:
    SMCClient smc;
    HIDThermalClient hid;
    const HostInfo& m_hostInfo;
    const Clock& m_clock;
};
