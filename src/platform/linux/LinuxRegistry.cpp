/*
 * Stores callables by name and runs the matching one at each lookup, so nothing read is cached
 * here; adding a name again replaces its callable.
 */
#include "platform/linux/LinuxRegistry.h"

void LinuxRegistry::addServiceClass(std::string className, ServiceReader reader)
{
    m_classes[std::move(className)] = std::move(reader);
}

void LinuxRegistry::addUserClient(std::string serviceName, UserClientOpener opener)
{
    m_userClients[std::move(serviceName)] = std::move(opener);
}

std::optional<std::vector<std::optional<PropertyDictionary>>> LinuxRegistry::matchServices(std::string_view className)
{
    const auto it = m_classes.find(className);
    if (it == m_classes.end())
        return std::vector<std::optional<PropertyDictionary>> {}; // a class this machine has no service of
    // A reader's own nullopt passes through unchanged, so callers can tell it from the empty list
    // of an unregistered class.
    return it->second();
}

std::unique_ptr<UserClient> LinuxRegistry::openUserClient(std::string_view serviceName)
{
    const auto it = m_userClients.find(serviceName);
    return it == m_userClients.end() ? nullptr : it->second();
}
