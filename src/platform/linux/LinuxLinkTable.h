#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The kernel's network links and addresses, dumped over one rtnetlink socket kept open.
// The interface list and the address list of one network reading share a link reading: the
// address list asks for a fresh one, the interface list that follows takes it again while
// it is at most `shareAge` old. Links and addresses are dumped again only after the kernel has
// announced a change of them on a second socket, which is read without waiting; in between, a
// reading of the links takes only their byte counters afresh, from /proc/net/dev (one read of a
// file kept open, where a dump has the kernel describe every link in full). One caller at a time.
class LinuxLinkTable {
public:
    struct Link {
        int index = 0;
        unsigned flags = 0; // IFF_*
        unsigned short type = 0; // ARPHRD_*
        std::string name;
        std::array<unsigned char, 8> hardwareAddress {};
        std::size_t hardwareAddressLength = 0; // 0 when the link has no hardware address
        std::optional<std::pair<uint64_t, uint64_t>> bytes64 {}; // received, sent
        std::optional<std::pair<uint32_t, uint32_t>> bytes32 {}; // received, sent
    };

    struct Address {
        int index = 0;
        unsigned char family = 0; // AF_INET or AF_INET6
        std::array<unsigned char, 16> address {}; // the local address, in network order
    };

    enum class DumpStatus { more, done, failed };

    static constexpr std::chrono::milliseconds shareAge {100};

    LinuxLinkTable() = default;
    ~LinuxLinkTable();
    LinuxLinkTable(const LinuxLinkTable&) = delete;
    LinuxLinkTable& operator=(const LinuxLinkTable&) = delete;

    // The links with their counters as they are now; nothing when the kernel cannot be asked.
    // Valid until the next call.
    const std::vector<Link>* links();
    // The last dump when it is at most `shareAge` old, else a fresh one.
    const std::vector<Link>* sharedLinks();
    // The last dump when it is at most `shareAge` old, else nothing; never asks the kernel.
    const std::vector<Link>* recentLinks() const;
    // The IPv4 and IPv6 addresses: the last dump while the kernel announced no change since,
    // else a fresh one.
    const std::vector<Address>* addresses();
    // links() and addresses() together, with one look at the announcements for both; either is
    // nothing when the kernel cannot be asked.
    std::pair<const std::vector<Link>*, const std::vector<Address>*> linksAndAddresses();

    // The link and address dumps made so far (for tests and benchmarks).
    std::size_t linkDumps() const { return m_linkDumps; }
    std::size_t addressDumps() const { return m_addressDumps; }

    // Append the links (addresses) of one datagram of the dump numbered `sequence`. `done`
    // once the dump's end is seen, `failed` on an error message or a malformed header.
    static DumpStatus parseLinks(
        std::span<const std::byte> datagram, uint32_t sequence, std::vector<Link>& links);
    static DumpStatus parseAddresses(
        std::span<const std::byte> datagram, uint32_t sequence, std::vector<Address>& addresses);
    // Sets the counters of `links` from the text of /proc/net/dev; false when the text does not
    // read or names other links than those.
    static bool parseCounters(std::string_view text, std::vector<Link>& links);

private:
    template<typename Parse> bool dump(uint16_t type, Parse parse);
    void closeSocket();
    // Notes what the kernel announced changed since the last look: links, addresses, or both
    // when announcements were lost or there is no socket to hear them.
    void readAnnouncements();
    const std::vector<Link>* linksAsAnnounced();
    const std::vector<Address>* addressesAsAnnounced();
    bool readCounters(std::vector<Link>& links);
    void closeWatch();

    int m_socket = -1;
    uint32_t m_sequence = 0;
    std::vector<std::byte> m_receive;
    std::vector<Link> m_links;
    std::optional<std::chrono::steady_clock::time_point> m_linksTakenAt;
    // Whether the links must be dumped: announced changed, or no dump has succeeded since.
    bool m_linksChanged = true;
    std::size_t m_linkDumps = 0;
    int m_counters = -1; // /proc/net/dev
    std::vector<Address> m_addresses;
    // Likewise for the addresses.
    bool m_addressesChanged = true;
    std::size_t m_addressDumps = 0;
    int m_watch = -1; // subscribed to the address announcements; -1 when it could not be had
    bool m_watchTried = false;
};
