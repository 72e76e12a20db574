#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/Registry.h"

// The registry as a set of providers, one per service class; the composition root
// registers the Linux reader of each class.
class LinuxRegistry final : public Registry {
public:
    using ServiceReader = std::function<std::optional<std::vector<std::optional<PropertyDictionary>>>()>;
    using UserClientOpener = std::function<std::unique_ptr<UserClient>()>;

    void addServiceClass(std::string className, ServiceReader reader);
    void addUserClient(std::string serviceName, UserClientOpener opener);

    std::optional<std::vector<std::optional<PropertyDictionary>>> matchServices(std::string_view className) override;
    std::unique_ptr<UserClient> openUserClient(std::string_view serviceName) override;

private:
    std::map<std::string, ServiceReader, std::less<>> m_classes;
    std::map<std::string, UserClientOpener, std::less<>> m_userClients;
};
