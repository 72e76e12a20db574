#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/PropertyDictionary.h"
#include "platform/UserClient.h"

// The hardware registry: services by class name with their properties, and the one
// service that is spoken to through a user client.
//
// Classes and the keys their readers use:
//   "AppleSmartBattery"     the internal battery
//   "IOBlockStorageDriver"  one entry per whole disk, "Statistics" -> "Bytes (Read)", "Bytes (Write)"
//   "IOAccelerator"         one entry per GPU, "model", "PerformanceStatistics" -> ...
class Registry {
public:
    virtual ~Registry() = default;

    // The services of `className` in registry order, each with its properties (nothing
    // for a service whose properties cannot be read). Nothing when the lookup itself
    // fails; an empty list when the class has no service on this machine.
    virtual std::optional<std::vector<std::optional<PropertyDictionary>>> matchServices(std::string_view className) = 0;

    // Opens the first service called `serviceName`; null when there is none or it
    // cannot be opened. "AppleSMC" is the sensor controller.
    virtual std::unique_ptr<UserClient> openUserClient(std::string_view serviceName) = 0;
};
