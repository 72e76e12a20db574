#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The routing interface list as Sysctl::byMib gives it: one 160-byte
// Sysctl::InterfaceRecord per network link, built from the kernel's link table
// (an rtnetlink RTM_GETLINK dump with the 64-bit link statistics). The netlink socket
// stays open between readings. One caller at a time.
class LinuxInterfaceList {
public:
    LinuxInterfaceList() = default;
    ~LinuxInterfaceList();
    LinuxInterfaceList(const LinuxInterfaceList&) = delete;
    LinuxInterfaceList& operator=(const LinuxInterfaceList&) = delete;

    // Sysctl::byMib for Sysctl::interfaceListMib: an empty buffer asks for the length,
    // a buffer too small for the list fails, any other mib fails.
    std::optional<std::size_t> read(std::span<const int> mib, std::span<std::byte> buffer);

    enum class DumpStatus { more, done, failed };

    // Appends a record for every link message of `datagram` that belongs to the dump
    // numbered `sequence`. `done` once the dump's end is seen, `failed` on an error
    // message or a malformed header, else `more`.
    static DumpStatus appendRecords(
        std::span<const std::byte> datagram, uint32_t sequence, std::vector<std::byte>& records);

private:
    bool dump();
    void closeSocket();

    int m_socket = -1;
    uint32_t m_sequence = 0;
    std::vector<std::byte> m_receive;
    std::vector<std::byte> m_records;
    // A length query dumps the list; the fill that follows it soon hands out those same
    // records, so one reading costs one dump and the two calls agree.
    std::optional<std::chrono::steady_clock::time_point> m_lengthAskedAt;
};
