#pragma once

#include <cstdint>
#include <vector>

#include "models/TemperatureSensor.h"
#include "platform/HidThermalApi.h"

// Reads the temperature sensors of the system's event service. Owned by the thermal
// collector and used only when the sensor controller has no processor sensor. Any missing
// function of the service switches this source off, and only this source.
class HIDThermalClient {
public:
    static constexpr int64_t kEventTypeTemperature = HidThermalApi::temperatureEventType;
    static constexpr int32_t kEventFieldTemperatureLevel = HidThermalApi::temperatureLevelField;

    // Notes which of the service's functions exist; makes no client yet.
    explicit HIDThermalClient(HidThermalApi& api);
    HIDThermalClient(const HIDThermalClient&) = delete;
    HIDThermalClient& operator=(const HIDThermalClient&) = delete;

    // The event-service client, made on first use and kept; null while it cannot be made.
    HidThermalApi::Handle ensureClient();
    std::vector<TemperatureSensor> readTemperatures();

private:
    HidThermalApi& m_api;
    bool m_createClient;
    bool m_setMatching;
    bool m_copyServices;
    bool m_copyProperty;
    bool m_copyEvent;
    bool m_getFloatValue;
    HidThermalApi::Handle m_persistentClient;
};
