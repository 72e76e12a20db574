/*
 * Looks up services by class name and user clients by service name in two separate maps, so a test
 * scripts properties and connections independently.
 */
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/Registry.h"

// A registry scripted per class; a class without an entry has no services.
class FakeRegistry final : public Registry {
public:
    using Services = std::optional<std::vector<std::optional<PropertyDictionary>>>;

    std::optional<std::vector<std::optional<PropertyDictionary>>> matchServices(std::string_view className) override
    {
        ++matchCalls;
        const auto it = services.find(std::string(className));
        if (it == services.end())
            return std::vector<std::optional<PropertyDictionary>> {};
        // The entry may itself hold nothing, which differs from the empty list given for an
        // unknown class.
        return it->second;
    }

    std::unique_ptr<UserClient> openUserClient(std::string_view serviceName) override
    {
        const auto it = userClients.find(std::string(serviceName));
        // The stored function runs on every open, so each caller gets what that call makes.
        return it == userClients.end() ? nullptr : it->second();
    }

    std::map<std::string, Services> services;
    std::map<std::string, std::function<std::unique_ptr<UserClient>()>> userClients;
    int matchCalls = 0;
};
