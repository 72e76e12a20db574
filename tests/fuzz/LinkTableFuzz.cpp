/*
 * Feeds one arbitrary datagram to the link parser and the address parser, under a sequence number
 * taken from the same input, and aborts when a parsed entry breaks a rule. The parsed links also
 * go to the record builder, which therefore meets only what the parser let through.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/Sysctl.h"
#include "platform/linux/LinuxInterfaceList.h"
#include "platform/linux/LinuxLinkTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first four bytes choose the dump's sequence number, the rest is one datagram.
    if (size < 4)
        return 0;
    // The top byte is widened before its shift because 0x80 or more moved up 24 places does not
    // fit an int.
    const uint32_t sequence
        = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
    const auto datagram = std::as_bytes(std::span(data + 4, size - 4));

    std::vector<LinuxLinkTable::Link> links;
    LinuxLinkTable::parseLinks(datagram, sequence, links);
    for (const auto& link : links) {
        if (link.index <= 0 || link.hardwareAddressLength > link.hardwareAddress.size())
            std::abort();
    }
    std::vector<std::byte> records;
    LinuxInterfaceList::records(links, records);
    if (records.size() % Sysctl::InterfaceRecord::size != 0)
        std::abort();

    std::vector<LinuxLinkTable::Address> addresses;
    LinuxLinkTable::parseAddresses(datagram, sequence, addresses);
    for (const auto& address : addresses) {
        if (address.index <= 0)
            std::abort();
    }
    return 0;
}
