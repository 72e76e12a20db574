#pragma once

#include <string>
#include <vector>

#include "platform/Network.h"
#include "platform/linux/LinuxLinkTable.h"
#include "platform/linux/LinuxRoots.h"

// Interface addresses from the kernel's link and address tables in the order getifaddrs
// gives them (every link as an AF_PACKET entry with its 32-bit statistics, then the IPv4
// and IPv6 addresses), names by index through one socket kept open, and the traffic test
// on /sys/class/net. One caller at a time.
class LinuxNetwork final : public Network {
public:
    LinuxNetwork(LinuxLinkTable& links, LinuxRoots roots = {});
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
    bool readTrafficInterface(std::string_view name);

    // A link keeps its kind while it exists, so the answer is kept per name and index.
    struct Verdict {
        std::string name;
        int index = 0;
        bool traffic = false;
    };

    LinuxLinkTable& m_links;
    LinuxRoots m_roots;
    int m_classNet = -1; // <sys>/class/net, opened on first use
    int m_socket = -1; // for SIOCGIFNAME
    std::vector<Verdict> m_verdicts;
};
