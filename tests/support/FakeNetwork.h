/*
 * Serves scripted interface entries, names and traffic flags to the code under test. Tests build
 * entries with inet() and link(); an address from such an entry can then go to numericHost, which
 * renders it and lets hostTexts replace the result. The lookups share no state beyond the public
 * fields, so each can be scripted separately.
 */
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "platform/Network.h"

// An interface address list scripted entry by entry; addresses render as the system
// would, unless the test scripts a text or a failure for them.
class FakeNetwork final : public Network {
public:
    static AddressEntry inet(std::string name, const char* ipv4, int32_t flags)
    {
        AddressEntry entry;
        entry.name = std::move(name);
        entry.flags = flags;
        entry.family = Family::inet;
        entry.hasAddress = true;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, ipv4, &address.sin_addr);
        // Only the first sizeof(sockaddr_in) bytes are filled; addressLength tells the reader how
        // many count, and numericHost refuses a shorter length.
        std::memcpy(&entry.address, &address, sizeof address);
        entry.addressLength = sizeof address;
        return entry;
    }

    // A link entry carries flags and counters but no address bytes: hasAddress is set, yet the
    // address itself is left as AddressEntry creates it.
    static AddressEntry link(std::string name, int32_t flags, std::optional<LinkCounters> counters)
    {
        AddressEntry entry;
        entry.name = std::move(name);
        entry.flags = flags;
        entry.family = Family::link;
        entry.hasAddress = true;
        entry.addressLength = sizeof(sockaddr);
        entry.linkCounters = counters;
        return entry;
    }

    bool interfaceAddresses(std::vector<AddressEntry>& out) override
    {
        ++addressListCalls;
        // A failed listing leaves the caller's list empty instead of holding entries from an
        // earlier call.
        out.clear();
        if (failAddressList)
            return false;
        out = entries;
        return true;
    }

    std::optional<std::string> numericHost(const sockaddr_storage& address, socklen_t length) override
    {
        if (address.ss_family != AF_INET || length < sizeof(sockaddr_in))
            return std::nullopt;
        sockaddr_in in {};
        std::memcpy(&in, &address, sizeof in);
        char text[INET_ADDRSTRLEN] {};
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        // The lookup key is the text just rendered, so rendering has to come first. An entry
        // holding no value makes the call fail for that address, while an address without an entry
        // keeps its normal text.
        if (const auto scripted = hostTexts.find(text); scripted != hostTexts.end())
            return scripted->second;
        return std::string(text);
    }

    std::optional<std::string> indexToName(unsigned index) override
    {
        const auto it = names.find(index);
        // Wrapping the name gives both branches of the conditional a common type.
        return it == names.end() ? std::nullopt : std::optional(it->second);
    }

    bool isTrafficInterface(std::string_view name) override
    {
        return trafficInterfaces.contains(std::string(name));
    }

    std::vector<AddressEntry> entries;
    bool failAddressList = false;
    std::map<std::string, std::optional<std::string>> hostTexts; // rendered text -> scripted result
    std::map<unsigned, std::string> names; // interface index -> name
    std::set<std::string> trafficInterfaces;
    int addressListCalls = 0;
};
