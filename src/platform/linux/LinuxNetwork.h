#pragma once

#include "platform/Network.h"
#include "platform/linux/LinuxRoots.h"

// Interface addresses from getifaddrs (link entries are AF_PACKET with the kernel's
// 32-bit link statistics), names by index through one socket kept open, and the
// traffic test on /sys/class/net. One caller at a time.
class LinuxNetwork final : public Network {
public:
    explicit LinuxNetwork(LinuxRoots roots = {});
    ~LinuxNetwork() override;
    LinuxNetwork(const LinuxNetwork&) = delete;
    LinuxNetwork& operator=(const LinuxNetwork&) = delete;

    bool interfaceAddresses(std::vector<AddressEntry>& entries) override;
    std::optional<std::string> numericHost(const sockaddr_storage& address, socklen_t length) override;
    std::optional<std::string> indexToName(unsigned index) override;
    // A hardware-backed link (its sysfs entry has a device) of type Ethernet, which
    // Wi-Fi shares.
    bool isTrafficInterface(std::string_view name) override;

private:
    LinuxRoots m_roots;
    int m_classNet = -1; // <sys>/class/net, opened on first use
    int m_socket = -1; // for SIOCGIFNAME
};
