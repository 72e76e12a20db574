#pragma once

#include <string_view>

#include <QString>

#include "platform/HidThermalApi.h"
#include "platform/linux/LinuxRoots.h"

// The event service's temperature sensors, answered from the kernel's thermal zones that
// are not also hwmon chips (those the sensor controller already shows): a zone with its own
// hwmon device, or whose type names a hwmon chip, is left out. The zones are found when the
// client is made; each event reads the zone's temperature anew. A zone's "Product" is its
// type behind a word naming its class, so that the sensor reader groups it.
class LinuxHidThermal final : public HidThermalApi {
public:
    explicit LinuxHidThermal(LinuxRoots roots);

    bool provides(Function function) const override;
    Handle createClient() override;
    void setMatching(const Handle& client, const std::map<QString, int64_t>& matching) override;
    std::optional<std::vector<Handle>> copyServices(const Handle& client) override;
    std::optional<PropertyDictionary::Value> copyProperty(const Handle& service, const QString& key) override;
    Handle copyEvent(const Handle& service, int64_t eventType, int32_t options, int64_t reserved) override;
    double getFloatValue(const Handle& event, int32_t field) override;

    // "CPU x86_pkg_temp", "Ambient acpitz", "Sensor INT3400 Thermal", ...
    static QString productName(std::string_view zoneType);

private:
    LinuxRoots m_roots;
};
