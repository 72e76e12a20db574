#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "platform/PropertyDictionary.h"

// The system's event service for sensors that report temperatures, as the six calls the
// thermal reader uses. A platform may lack any of them; `provides` says which exist, and a
// caller never invokes one that is missing.
class HidThermalApi {
public:
    enum class Function {
        createClient,
        setMatching,
        copyServices,
        copyProperty,
        copyEvent,
        getFloatValue,
    };

    // An object of the event service (a client, a sensor service or an event), opaque to the
    // caller. The object is released when its last handle goes.
    class Object {
    public:
        virtual ~Object() = default;
    };
    using Handle = std::shared_ptr<Object>;

    // The event type of a temperature and the field that holds its degrees Celsius.
    static constexpr int64_t temperatureEventType = 15;
    static constexpr int32_t temperatureLevelField = 0xF0000;
    // The usage page and usage that select the temperature sensors.
    static constexpr int64_t temperatureUsagePage = 0xFF00;
    static constexpr int64_t temperatureUsage = 5;

    virtual ~HidThermalApi() = default;

    virtual bool provides(Function function) const = 0;

    // A new client of the event service; null when none can be made.
    virtual Handle createClient() = 0;
    // Limits the client's services to those whose properties equal every entry.
    virtual void setMatching(const Handle& client, const std::map<QString, int64_t>& matching) = 0;
    // The client's services in the service's order (an entry may be null); nothing when the
    // list cannot be had.
    virtual std::optional<std::vector<Handle>> copyServices(const Handle& client) = 0;
    // One property of a service; nothing when it has none under that key.
    virtual std::optional<PropertyDictionary::Value> copyProperty(const Handle& service, const QString& key)
        = 0;
    // The service's current event of `eventType`; null when it has none.
    virtual Handle copyEvent(const Handle& service, int64_t eventType, int32_t options, int64_t reserved) = 0;
    // One field of an event as a number.
    virtual double getFloatValue(const Handle& event, int32_t field) = 0;
};
