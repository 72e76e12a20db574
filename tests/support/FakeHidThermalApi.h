/*
 * Hands out clients, services and events as private subclasses of Object and recognises them by
 * dynamic_cast when they come back as handles. The code under test goes from createClient through
 * copyServices to copyEvent and getFloatValue, and each of these later steps accepts only the
 * handle type made by the one before. A null handle or one of another type gets that step's
 * failure answer.
 */
#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/HidThermalApi.h"

// The event service scripted as a list of sensor services. Functions can be taken away and
// client creation made to fail; the counters show what the code under test asked.
class FakeHidThermalApi final : public HidThermalApi {
public:
    struct Service {
        // Without a value, copyProperty answers just as it does for a key other than "Product".
        std::optional<PropertyDictionary::Value> product;
        std::optional<double> celsius; // nothing: the service has no temperature event
    };

    bool provides(Function function) const override { return !missing.contains(function); }

    Handle createClient() override
    {
        // Counted before the failure check, so failed attempts show too: with failCreates at 2,
        // two calls return null, the third succeeds and createCalls is 3.
        ++createCalls;
        if (failCreates > 0) {
            --failCreates;
            return nullptr;
        }
        return std::make_shared<Client>();
    }
    void setMatching(const Handle& client, const std::map<QString, int64_t>& matching) override
    {
        // The matching is only recorded, never used to filter what copyServices returns.
        if (auto* target = dynamic_cast<Client*>(client.get()))
            target->matching = matching;
        lastMatching = matching;
    }
    std::optional<std::vector<Handle>> copyServices(const Handle& client) override
    {
        ++copyServicesCalls;
        if (!dynamic_cast<Client*>(client.get()) || servicesFail)
            return std::nullopt;
        std::vector<Handle> handles;
        // An empty entry becomes a null handle in its place, so positions match the script.
        // Handles hold copies, so later edits to services reach only handles made afterwards.
        for (const std::optional<Service>& service : services)
            handles.push_back(service ? std::make_shared<ServiceObject>(*service) : nullptr);
        return handles;
    }
    std::optional<PropertyDictionary::Value> copyProperty(const Handle& service, const QString& key) override
    {
        const auto* source = dynamic_cast<const ServiceObject*>(service.get());
        if (!source || key != u"Product")
            return std::nullopt;
        return source->service.product;
    }
    Handle copyEvent(const Handle& service, int64_t eventType, int32_t, int64_t) override
    {
        const auto* source = dynamic_cast<const ServiceObject*>(service.get());
        if (!source || eventType != temperatureEventType || !source->service.celsius)
            return nullptr;
        return std::make_shared<Event>(*source->service.celsius);
    }
    double getFloatValue(const Handle& event, int32_t field) override
    {
        const auto* source = dynamic_cast<const Event*>(event.get());
        // A failed read gives 0, the same answer as an event scripted at 0.
        return source && field == temperatureLevelField ? source->celsius : 0;
    }

    std::vector<std::optional<Service>> services;
    std::set<Function> missing;
    int failCreates = 0;
    bool servicesFail = false;

    int createCalls = 0;
    int copyServicesCalls = 0;
    std::map<QString, int64_t> lastMatching;

private:
    struct Client final : Object {
        std::map<QString, int64_t> matching;
    };
    struct ServiceObject final : Object {
        explicit ServiceObject(Service scripted)
            : service(std::move(scripted))
        {
        }
        Service service;
    };
    struct Event final : Object {
        explicit Event(double value)
            : celsius(value)
        {
        }
        double celsius;
    };
};
