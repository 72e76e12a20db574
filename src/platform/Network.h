#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>

// Interface addresses and names.
class Network {
public:
    enum class Family { inet, link, other };

    // 32-bit counters that a link entry carries.
    struct LinkCounters {
        uint32_t receivedBytes = 0;
        uint32_t sentBytes = 0;
    };

    // One entry of the interface address list.
    struct AddressEntry {
        std::string name; // empty when the entry has none
        int32_t flags = 0; // Sysctl::flagUp, flagLoopback, flagRunning, ...
        Family family = Family::other;
        bool hasAddress = false;
        sockaddr_storage address {}; // valid when hasAddress
        socklen_t addressLength = 0;
        std::optional<LinkCounters> linkCounters; // link entries only, when the system gives them
    };

    virtual ~Network() = default;

    // Fills `entries` with the interface address list in the system's order, reusing its
    // storage. False when the list cannot be read.
    virtual bool interfaceAddresses(std::vector<AddressEntry>& entries) = 0;

    // The numeric host text of an address ("192.168.1.4"), or nothing on failure.
    virtual std::optional<std::string> numericHost(const sockaddr_storage& address, socklen_t length) = 0;

    // The name of the interface with this index, or nothing.
    virtual std::optional<std::string> indexToName(unsigned index) = 0;

    // True when the interface carries the machine's own traffic: hardware-backed
    // Ethernet or Wi-Fi, as opposed to loopback, bridges, tunnels and virtual links.
    virtual bool isTrafficInterface(std::string_view name) = 0;
};
