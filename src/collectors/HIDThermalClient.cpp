/*
 * Walks the system's event services and turns each believable temperature event into a sensor
 * entry. The constructor records which functions are available, and those flags guard the later
 * calls. readTemperatures() gets its client from ensureClient(), which makes it once and then
 * returns the same one, and relies on ThermalCollector to judge and classify what it reads.
 */
#include "collectors/HIDThermalClient.h"

#include "collectors/ThermalCollector.h"
#include "models/DisplayName.h"
#include "models/NumberText.h"

HIDThermalClient::HIDThermalClient(HidThermalApi& api)
    : m_api(api)
    , m_createClient(api.provides(HidThermalApi::Function::createClient))
    , m_setMatching(api.provides(HidThermalApi::Function::setMatching))
    , m_copyServices(api.provides(HidThermalApi::Function::copyServices))
    , m_copyProperty(api.provides(HidThermalApi::Function::copyProperty))
    , m_copyEvent(api.provides(HidThermalApi::Function::copyEvent))
    , m_getFloatValue(api.provides(HidThermalApi::Function::getFloatValue))
{
}

HidThermalApi::Handle HIDThermalClient::ensureClient()
{
    if (m_persistentClient)
        return m_persistentClient;
    // Both functions are required, because a client without the matching step would not be limited
    // to temperature services.
    if (!m_createClient || !m_setMatching)
        return nullptr;
    // Nothing is remembered on failure, so the next reading tries again.
    HidThermalApi::Handle client = m_api.createClient();
    if (!client)
        return nullptr;
    // The client is stored only after its matching is set, so a kept client always has the filter.
    m_api.setMatching(client,
        {{QStringLiteral("PrimaryUsagePage"), HidThermalApi::temperatureUsagePage},
            {QStringLiteral("PrimaryUsage"), HidThermalApi::temperatureUsage}});
    m_persistentClient = client;
    return client;
}

std::vector<TemperatureSensor> HIDThermalClient::readTemperatures()
{
    std::vector<TemperatureSensor> sensors;
    // Tested before a client is asked for, so none is made when its readings could not be used.
    if (!m_copyServices || !m_copyProperty || !m_copyEvent || !m_getFloatValue)
        return sensors;
    const HidThermalApi::Handle client = ensureClient();
    if (!client)
        return sensors;
    const auto services = m_api.copyServices(client);
    if (!services)
        return sensors;

    // The index also counts services that are skipped. If service 0 has no event and service 1 has
    // no product name, the latter is still "HID Sensor 1".
    for (std::size_t index = 0; index < services->size(); ++index) {
        const HidThermalApi::Handle& service = (*services)[index];
        if (!service)
            continue;
        double value = 0;
        {
            const HidThermalApi::Handle event = m_api.copyEvent(service, kEventTypeTemperature, 0, 0);
            if (!event)
                continue;
            value = m_api.getFloatValue(event, kEventFieldTemperatureLevel);
        } // the event is released here
        if (!ThermalCollector::isPlausibleTemperature(value))
            continue;

        QString name = QStringLiteral("HID Sensor ") + NumberText::integer(static_cast<int64_t>(index));
        if (const auto product = m_api.copyProperty(service, QStringLiteral("Product"))) {
            // The property can hold other types; only text replaces the numbered name.
            if (const auto* text = std::get_if<QString>(&*product))
                name = *text;
        }
        // The id and the category are built from the raw name, and only the displayed name goes
        // through DisplayName.
        sensors.push_back({
            .id = QStringLiteral("HID:") + name,
            .name = DisplayName::from(name),
            .category = ThermalCollector::classifyHIDName(name),
            .celsius = value,
            .source = QStringLiteral("HID"),
        });
    }
    return sensors;
}
