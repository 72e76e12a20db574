#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/linux/LinuxLinkTable.h"

// The routing interface list as Sysctl::byMib gives it: one 160-byte
// Sysctl::InterfaceRecord per network link with 64-bit statistics, from the link table's
// dump (the one the address list of the same reading took, while it is fresh). One
// caller at a time.
class LinuxInterfaceList {
public:
    explicit LinuxInterfaceList(LinuxLinkTable& links);

    // Sysctl::byMib for Sysctl::interfaceListMib: an empty buffer asks for the length,
    // a buffer too small for the list fails, any other mib fails.
    std::optional<std::size_t> read(std::span<const int> mib, std::span<std::byte> buffer);

    // The records of `links` in their order. A link without statistics, or with an index
    // beyond the record's 16 bits (which could not be named back), has none.
    static void records(const std::vector<LinuxLinkTable::Link>& links, std::vector<std::byte>& records);

private:
    LinuxLinkTable& m_links;
    std::vector<std::byte> m_records;
};
