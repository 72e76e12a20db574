/*
 * Checks the reading of rtnetlink dumps of links and addresses, first with datagrams built in
 * memory and then against the running kernel. Small helpers make the attribute payloads, a builder
 * wraps them into aligned messages, and the parsers fill a vector and say whether the dump goes
 * on, has ended or has failed. The last three tests each fork a child with a network of its own,
 * which brings its loopback up and sends its readings back through a pipe. The dump counts among
 * them show when the table asked the kernel again.
 */
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

// The C library's interface header goes first, so the kernel's headers defer to it.
#include <net/if.h>
#include <net/if_arp.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/LinuxLinkTable.h"

namespace {

using Status = LinuxLinkTable::DumpStatus;
using Attributes = std::vector<std::pair<uint16_t, std::vector<std::byte>>>;

// Netlink carries structs as raw bytes in host order, so the object is copied as it lies in
// memory; T must be trivially copyable.
template<typename T> std::vector<std::byte> bytesOf(const T& value)
{
    std::vector<std::byte> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// The terminating zero is part of the payload, as in the kernel's own string attributes: "eth0"
// gives 5 bytes.
std::vector<std::byte> text(const char* s)
{
    std::vector<std::byte> bytes(std::strlen(s) + 1);
    std::memcpy(bytes.data(), s, bytes.size());
    return bytes;
}

std::vector<std::byte> ipv4(const char* address)
{
    in_addr value {};
    ::inet_pton(AF_INET, address, &value);
    return bytesOf(value);
}

std::vector<std::byte> stats64(uint64_t received, uint64_t sent)
{
    rtnl_link_stats64 stats {};
    stats.rx_bytes = received;
    stats.tx_bytes = sent;
    // Differs from the byte counts the tests use, so a parser reading the wrong field would show
    // 77.
    stats.rx_packets = 77;
    return bytesOf(stats);
}

std::vector<std::byte> stats32(uint32_t received, uint32_t sent)
{
    rtnl_link_stats stats {};
    stats.rx_bytes = received;
    stats.tx_bytes = sent;
    return bytesOf(stats);
}

// One datagram of a dump, built message by message.
class Datagram {
public:
    // Index and flags travel in the fixed struct, the name, hardware address and statistics as
    // attributes. The index is not checked, which lets a test send 0.
    Datagram& link(uint32_t sequence, int index, unsigned flags, const Attributes& attributes)
    {
        ifinfomsg info {};
        info.ifi_index = index;
        info.ifi_flags = flags;
        info.ifi_type = ARPHRD_ETHER;
        return message(RTM_NEWLINK, sequence, withAttributes(bytesOf(info), attributes));
    }

    // The index is unsigned as in the kernel's struct, so a test can send 0x80000000, which no
    // positive int holds.
    Datagram& address(uint32_t sequence, unsigned index, unsigned char family, const Attributes& attributes)
    {
        ifaddrmsg info {};
        info.ifa_index = index;
        info.ifa_family = family;
        return message(RTM_NEWADDR, sequence, withAttributes(bytesOf(info), attributes));
    }

    // nlmsg_len counts header and body without padding, while the buffer grows to the next
    // multiple of 4 so that the next message starts aligned. A body of 9 bytes gives a length of
    // 25 and takes up 28; resize fills the gap with zeros.
    Datagram& message(uint16_t type, uint32_t sequence, const std::vector<std::byte>& body = {})
    {
        nlmsghdr header {};
        header.nlmsg_len = static_cast<uint32_t>(NLMSG_HDRLEN + body.size());
        header.nlmsg_type = type;
        header.nlmsg_seq = sequence;
        // Kept as an offset, not a pointer, because the resize may move the buffer.
        const std::size_t at = bytes.size();
        bytes.resize(at + NLMSG_ALIGN(header.nlmsg_len));
        std::memcpy(bytes.data() + at, &header, sizeof header);
        if (!body.empty())
            std::memcpy(bytes.data() + at + NLMSG_HDRLEN, body.data(), body.size());
        return *this;
    }

    std::vector<std::byte> bytes;

private:
    // Appends the attributes behind the fixed struct, each starting at a multiple of 4. rta_len
    // covers the 4-byte attribute header and the payload but not the padding: "eth0" with its zero
    // gives 9 and takes up 12 bytes.
    static std::vector<std::byte> withAttributes(std::vector<std::byte> body, const Attributes& attributes)
    {
        body.resize(NLMSG_ALIGN(body.size()));
        for (const auto& [type, payload] : attributes) {
            rtattr attribute {};
            attribute.rta_len = static_cast<unsigned short>(sizeof(rtattr) + payload.size());
            attribute.rta_type = type;
            const std::size_t at = body.size();
            body.resize(at + RTA_ALIGN(attribute.rta_len));
            std::memcpy(body.data() + at, &attribute, sizeof attribute);
            if (!payload.empty())
                std::memcpy(body.data() + at + sizeof attribute, payload.data(), payload.size());
        }
        return body;
    }
};

TEST(LinuxLinkTableTest, ReadsLinkMessages)
{
    const std::vector<std::byte> mac {std::byte {0x52}, std::byte {0x54}, std::byte {0}, std::byte {0x12},
        std::byte {0x34}, std::byte {0x56}};
    Datagram datagram;
    datagram
        .link(7, 2, IFF_UP | IFF_RUNNING,
            {{IFLA_IFNAME, text("eth0")}, {IFLA_ADDRESS, mac}, {IFLA_STATS, stats32(1, 2)},
                {IFLA_STATS64, stats64(5'000'000'000ULL, 42)}})
        .link(7, 3, IFF_UP, {{IFLA_IFNAME, text("tun0")}}) // no hardware address, no statistics
        .link(7, 4, IFF_UP, {{IFLA_IFNAME, text("ib0")}, {IFLA_ADDRESS, std::vector<std::byte>(20)}})
        .link(7, 0, IFF_UP, {{IFLA_IFNAME, text("bogus")}}) // no index: left out
        .link(6, 5, IFF_UP, {{IFLA_IFNAME, text("stale")}}) // of an earlier dump
        .link(7, 6, IFF_UP,
            {{IFLA_STATS64, std::vector<std::byte>(8)}, {IFLA_IFNAME, std::vector<std::byte>(3)}})
        .message(RTM_NEWADDR, 7, std::vector<std::byte>(8)); // not a link

    std::vector<LinuxLinkTable::Link> links;
    EXPECT_EQ(LinuxLinkTable::parseLinks(datagram.bytes, 7, links), Status::more);
    // Six link messages and one address message went in. Index 0, the older sequence 6 and the
    // address message drop out, which leaves 2, 3, 4 and 6 in their order. With no end message
    // among them, the status is that more will follow.
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].index, 2);
    EXPECT_EQ(links[0].name, "eth0");
    EXPECT_EQ(links[0].flags, unsigned {IFF_UP | IFF_RUNNING});
    EXPECT_EQ(links[0].type, ARPHRD_ETHER);
    EXPECT_EQ(links[0].hardwareAddressLength, 6u);
    EXPECT_EQ(links[0].hardwareAddress[5], 0x56);
    // Both widths are kept side by side; neither replaces the other.
    EXPECT_EQ(links[0].bytes64, (std::pair<uint64_t, uint64_t> {5'000'000'000ULL, 42}));
    EXPECT_EQ(links[0].bytes32, (std::pair<uint32_t, uint32_t> {1, 2}));
    EXPECT_EQ(links[1].name, "tun0");
    EXPECT_EQ(links[1].hardwareAddressLength, 0u);
    EXPECT_FALSE(links[1].bytes64);
    EXPECT_FALSE(links[1].bytes32);
    EXPECT_EQ(links[2].hardwareAddressLength, 0u); // longer than a link-layer address holds
    // A malformed attribute costs only itself: the link stays in the list with its name empty and
    // its statistics unset.
    EXPECT_EQ(links[3].index, 6);
    EXPECT_EQ(links[3].name, ""); // a name of zero bytes
    EXPECT_FALSE(links[3].bytes64); // statistics cut short
}

// Between dumps the counters come from /proc/net/dev, for the very links the last dump listed.
TEST(LinuxLinkTableTest, ReadsTheCountersOfTheLinksItKnows)
{
    const std::string headings
        = "Inter-|   Receive                                                |  Transmit\n"
          " face |bytes    packets errs drop fifo frame compressed multicast|bytes    "
          "packets errs drop fifo colls carrier compressed\n";
    const std::string lo
        = "    lo:  123456     100    0    0    0     0          0         0   654321     101    0"
          "    0    0     0       0          0\n";
    // The first number after the colon is the bytes received and the ninth the bytes sent. This
    // line has single spaces and the one for lo is padded, so the spacing must not matter.
    const std::string eth0 = "  eth0: 5000000000 4000 0 0 0 0 0 0 4294967301 600 0 0 0 0 0 0\n";
    // The links start with a name and no counters, so whatever counters they hold afterwards came
    // from the text.
    const auto known = [](std::initializer_list<const char*> names) {
        std::vector<LinuxLinkTable::Link> links;
        for (const char* name : names)
            links.push_back({.name = name});
        return links;
    };

    auto links = known({"lo", "eth0"});
    ASSERT_TRUE(LinuxLinkTable::parseCounters(headings + lo + eth0, links));
    EXPECT_EQ(links[0].bytes64, (std::pair<uint64_t, uint64_t> {123456, 654321}));
    EXPECT_EQ(links[1].bytes64, (std::pair<uint64_t, uint64_t> {5'000'000'000ULL, 4'294'967'301ULL}));
    // The kernel's 32-bit counters keep the low half.
    EXPECT_EQ(links[1].bytes32, (std::pair<uint32_t, uint32_t> {705'032'704U, 5U}));

    // The text must name exactly the known links and each line must parse; otherwise the whole
    // text is refused, even where another line in it is good.
    const struct {
        const char* name;
        std::string text;
        std::vector<LinuxLinkTable::Link> links;
    } refused[] = {
        {"a link it does not know", headings + lo + eth0, known({"lo"})},
        {"a link gone", headings + lo, known({"lo", "eth0"})},
        {"a line cut short", headings + lo + "  eth0: 5000 4000 0\n", known({"lo", "eth0"})},
        {"no colon", headings + lo + "  eth0 5000 4000 0 0 0 0 0 0 1 2 0 0 0 0 0 0\n", known({"lo", "eth0"})},
        {"no number", headings + "    lo: many 1 0 0 0 0 0 0 1 1 0 0 0 0 0 0\n", known({"lo"})},
    };
    for (const auto& c : refused) {
        // The table is const and the parser writes into the links, so it gets a copy.
        auto copy = c.links;
        EXPECT_FALSE(LinuxLinkTable::parseCounters(c.text, copy)) << c.name;
    }
}

TEST(LinuxLinkTableTest, ReadsAddressMessagesTakingTheLocalAddress)
{
    Datagram datagram;
    datagram.address(3, 2, AF_INET, {{IFA_ADDRESS, ipv4("192.168.1.4")}, {IFA_LABEL, text("eth0")}})
        .address(
            3, 5, AF_INET, {{IFA_ADDRESS, ipv4("10.8.0.1")}, {IFA_LOCAL, ipv4("10.8.0.6")}}) // point-to-point
        .address(3, 2, AF_INET6, {{IFA_ADDRESS, std::vector<std::byte>(16, std::byte {0xfe})}})
        .address(3, 2, AF_INET, {{IFA_ADDRESS, std::vector<std::byte>(16)}}) // wrong width: no address
        .address(3, 0, AF_INET, {{IFA_ADDRESS, ipv4("1.2.3.4")}}) // no interface
        .address(3, 0x80000000U, AF_INET, {{IFA_ADDRESS, ipv4("1.2.3.4")}}) // beyond any interface index
        .address(3, 2, AF_PACKET, {{IFA_ADDRESS, ipv4("1.2.3.4")}})
        .message(NLMSG_DONE, 3, std::vector<std::byte>(4))
        .address(3, 2, AF_INET, {{IFA_ADDRESS, ipv4("9.9.9.9")}}); // after the end

    std::vector<LinuxLinkTable::Address> addresses;
    EXPECT_EQ(LinuxLinkTable::parseAddresses(datagram.bytes, 3, addresses), Status::done);
    // Of the eight address messages three remain: the first, the point-to-point one and the IPv6
    // one. The one behind the end message must not be read, although it is well formed.
    ASSERT_EQ(addresses.size(), 3u);
    EXPECT_EQ(addresses[0].index, 2);
    EXPECT_EQ(addresses[0].family, AF_INET);
    EXPECT_EQ(std::memcmp(addresses[0].address.data(), ipv4("192.168.1.4").data(), 4), 0);
    EXPECT_EQ(std::memcmp(addresses[1].address.data(), ipv4("10.8.0.6").data(), 4), 0);
    EXPECT_EQ(addresses[2].family, AF_INET6);
    // The last of the 16 bytes shows that the address was copied at its full width.
    EXPECT_EQ(addresses[2].address[15], 0xfe);
}

TEST(LinuxLinkTableTest, TheEndOrAFaultOfTheDumpIsReported)
{
    // One vector serves the whole test and must still be empty at its end: none of these datagrams
    // may leave a link behind, not even the one cut short.
    std::vector<LinuxLinkTable::Link> links;
    EXPECT_EQ(LinuxLinkTable::parseLinks(
                  Datagram().message(NLMSG_DONE, 1, std::vector<std::byte>(4)).bytes, 1, links),
        Status::done);
    EXPECT_EQ(LinuxLinkTable::parseLinks(
                  Datagram().message(NLMSG_ERROR, 1, std::vector<std::byte>(20)).bytes, 1, links),
        Status::failed);
    EXPECT_EQ(LinuxLinkTable::parseLinks(Datagram().message(NLMSG_DONE, 2).bytes, 1, links),
        Status::more); // another dump's end

    auto cut = Datagram().link(1, 2, IFF_UP, {{IFLA_STATS64, stats64(1, 1)}}).bytes;
    // The message's own length now reaches 8 bytes beyond the data.
    cut.resize(cut.size() - 8);
    EXPECT_EQ(LinuxLinkTable::parseLinks(cut, 1, links), Status::failed);
    // A length of zero would not move the parser forward, so it has to count as a failure or the
    // loop would not end.
    const std::vector<std::byte> zeroLength(sizeof(nlmsghdr));
    EXPECT_EQ(LinuxLinkTable::parseLinks(zeroLength, 1, links), Status::failed);
    // No data is not the end of a dump; only an end message with the right sequence is.
    EXPECT_EQ(LinuxLinkTable::parseLinks({}, 1, links), Status::more);
    EXPECT_TRUE(links.empty());
}

TEST(LinuxLinkTableTest, AnAttributeLongerThanItsMessageEndsTheAttributes)
{
    auto bytes
        = Datagram().link(1, 2, IFF_UP, {{IFLA_STATS64, stats64(1, 1)}, {IFLA_IFNAME, text("eth0")}}).bytes;
    // Where the name attribute starts: 16 bytes of message header, 16 of ifinfomsg, then the
    // padded statistics attribute. An attribute begins with its length, so the two bytes written
    // there change only that.
    const std::size_t nameAt = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ifinfomsg))
        + RTA_ALIGN(sizeof(rtattr) + sizeof(rtnl_link_stats64));
    const unsigned short tooLong = 1000;
    std::memcpy(bytes.data() + nameAt, &tooLong, sizeof tooLong);
    std::vector<LinuxLinkTable::Link> links;
    LinuxLinkTable::parseLinks(bytes, 1, links);
    ASSERT_EQ(links.size(), 1u);
    // What was read before the bad attribute is kept, and the link with it; the name behind it
    // stays empty.
    EXPECT_TRUE(links[0].bytes64);
    EXPECT_EQ(links[0].name, "");
}

// The rest asks this machine's kernel.

TEST(LinuxLinkTableTest, DumpsThisMachinesLinksAndAddresses)
{
    LinuxLinkTable table;
    // Before the first dump there is no list to return. Later the same pointer as from links() is
    // expected, so the callers look at one list held by the table.
    EXPECT_EQ(table.recentLinks(), nullptr);
    const auto* links = table.links();
    ASSERT_NE(links, nullptr);
    const auto loopback = std::ranges::find(*links, "lo", &LinuxLinkTable::Link::name);
    ASSERT_NE(loopback, links->end());
    EXPECT_EQ(loopback->index, static_cast<int>(::if_nametoindex("lo")));
    EXPECT_TRUE(loopback->flags & IFF_LOOPBACK);
    EXPECT_TRUE(loopback->bytes64);
    EXPECT_EQ(table.recentLinks(), links);
    EXPECT_EQ(table.sharedLinks(), links);

    const auto* addresses = table.addresses();
    ASSERT_NE(addresses, nullptr);
    const auto ipv4Loopback = std::ranges::find_if(
        *addresses, [&](const auto& a) { return a.index == loopback->index && a.family == AF_INET; });
    ASSERT_NE(ipv4Loopback, addresses->end());
    // The address is in network order, so the first byte is the 127 of 127.0.0.1.
    EXPECT_EQ(ipv4Loopback->address[0], 127);
}

// What a table in a network of its own saw: addresses and dumps before and after its loopback
// came up.
struct OwnNetworkReadings {
    // -1 means that no reading came about, as distinct from 0 addresses. The whole struct crosses
    // a pipe as raw bytes, so it may hold plain values only, no pointers, strings or containers.
    int addressesBefore = -1;
    int addressesAgain = -1;
    std::size_t dumpsBefore = 0;
    int ipv4LoopbackAfter = -1;
    std::size_t dumpsAfter = 0;
    // The loopback's link: up, and its bytes received, at each reading; link dumps made by then.
    struct Loopback {
        // These values also stand when the table gives no links or has no "lo" among them.
        bool up = false;
        uint64_t received = 0;
        std::size_t dumps = 0;
    };
    Loopback downFirst, downAgain, up, afterTraffic;
    // A second table read both together, with one look at the announcements: the loopback up
    // and its IPv4 address, and the dumps of links and addresses it made, before and after.
    struct Together {
        bool up = false;
        int ipv4 = -1;
        std::size_t linkDumps = 0;
        std::size_t addressDumps = 0;
    };
    Together togetherBefore, togetherAfter;
};

// In a child with a new user and network namespace, where the test may bring links up; nothing
// when the system does not let it have one.
std::optional<OwnNetworkReadings> readInOwnNetwork()
{
    // Made before the fork so that both processes hold its ends: the child writes to channel[1]
    // and the parent reads from channel[0].
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Done in the child, so the test process keeps its own network. A new user namespace needs
        // a process with a single thread, which a forked child is, and it brings the rights to
        // change the new network. The child leaves through _exit, which runs no exit handlers and
        // flushes no buffers copied from the parent.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            ::_exit(1);
        OwnNetworkReadings readings;
        // Constructed after unshare, because a socket belongs to the network namespace it was
        // created in.
        LinuxLinkTable table;
        const auto count = [&] {
            const auto* addresses = table.addresses();
            return addresses ? static_cast<int>(addresses->size()) : -1;
        };
        // Reads the links first and the dump count after them, so a dump caused by this very
        // reading is counted.
        const auto loopback = [&] {
            OwnNetworkReadings::Loopback seen;
            if (const auto* links = table.links()) {
                const auto lo = std::ranges::find(*links, "lo", &LinuxLinkTable::Link::name);
                if (lo != links->end()) {
                    seen.up = (lo->flags & IFF_UP) != 0;
                    seen.received = lo->bytes64 ? lo->bytes64->first : 0;
                }
            }
            seen.dumps = table.linkDumps();
            return seen;
        };
        // A separate table, so that its dump counts come from linksAndAddresses() alone and not
        // from the calls on the first one.
        LinuxLinkTable paired;
        const auto together = [&] {
            OwnNetworkReadings::Together seen;
            const auto [links, addresses] = paired.linksAndAddresses();
            if (links) {
                const auto lo = std::ranges::find(*links, "lo", &LinuxLinkTable::Link::name);
                seen.up = lo != links->end() && (lo->flags & IFF_UP) != 0;
            }
            if (addresses)
                seen.ipv4 = static_cast<int>(std::ranges::count_if(
                    *addresses, [](const auto& a) { return a.family == AF_INET && a.address[0] == 127; }));
            seen.linkDumps = paired.linkDumps();
            seen.addressDumps = paired.addressDumps();
            return seen;
        };
        // These readings are taken while the loopback is still down. The repeated ones show
        // whether a second look costs another dump, so dumpsBefore is taken after both counts.
        readings.togetherBefore = together();
        readings.downFirst = loopback();
        readings.downAgain = loopback();
        readings.addressesBefore = count();
        readings.addressesAgain = count();
        readings.dumpsBefore = table.addressDumps();

        const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request {};
        std::strcpy(request.ifr_name, "lo");
        request.ifr_flags = IFF_UP;
        // If the loopback cannot be brought up, the exit status of 1 makes the parent report no
        // readings, and the tests are skipped.
        if (::ioctl(socket, SIOCSIFFLAGS, &request) != 0)
            ::_exit(1);
        // The kernel announces the loopback's addresses as it brings it up.
        if (const auto* addresses = table.addresses())
            readings.ipv4LoopbackAfter = static_cast<int>(std::ranges::count_if(
                *addresses, [](const auto& a) { return a.family == AF_INET && a.address[0] == 127; }));
        // Taken after the addresses were read again, so it includes the dump which the change led
        // to.
        readings.dumpsAfter = table.addressDumps();
        readings.up = loopback();
        // The second table was last read before the change, so this one call has to notice both
        // the new link state and the new address.
        readings.togetherAfter = together();
        // Traffic over the loopback moves its counters, and no link changes.
        const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const char payload[1000] {};
        for (int i = 0; i < 10; ++i)
            ::sendto(udp, payload, sizeof payload, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        readings.afterTraffic = loopback();
        // The struct is far smaller than the 4096 bytes Linux writes to a pipe in one piece, so a
        // single write and a single read carry it whole.
        const bool written = ::write(channel[1], &readings, sizeof readings) == sizeof readings;
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    OwnNetworkReadings readings;
    // The parent's writing end is closed by now, so a child that exits without writing gives end
    // of file here; with that end open the read would wait for ever. A failed fork gives -1 and
    // skips the read.
    const bool read = child > 0 && ::read(channel[0], &readings, sizeof readings) == sizeof readings;
    ::close(channel[0]);
    int status = 0;
    // The child is waited for even when the read failed, so that no zombie is left behind.
    if (child > 0)
        ::waitpid(child, &status, 0);
    // A short read, a child ended by a signal and an exit status other than 0 all give no
    // readings, so half-filled ones do not reach the tests.
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return readings;
}

TEST(LinuxLinkTableTest, AddressesAreDumpedAgainOnlyAfterTheKernelAnnouncedAChange)
{
    const auto readings = readInOwnNetwork();
    if (!readings)
        GTEST_SKIP() << "no network namespace of its own for the test here";

    // A new network's loopback is down and has no address yet.
    EXPECT_EQ(readings->addressesBefore, 0);
    EXPECT_EQ(readings->addressesAgain, 0);
    EXPECT_EQ(readings->dumpsBefore, 1U);
    EXPECT_EQ(readings->ipv4LoopbackAfter, 1);
    EXPECT_EQ(readings->dumpsAfter, 2U);
}

// The links too are dumped again only once the kernel announced a change of them; in between,
// their counters are read afresh.
TEST(LinuxLinkTableTest, LinksAreDumpedAgainOnlyAfterTheKernelAnnouncedAChange)
{
    const auto readings = readInOwnNetwork();
    if (!readings)
        GTEST_SKIP() << "no network namespace of its own for the test here";

    EXPECT_FALSE(readings->downFirst.up);
    EXPECT_EQ(readings->downFirst.dumps, 1U);
    EXPECT_FALSE(readings->downAgain.up);
    // Still 1 after the second reading with nothing changed; the third, after the loopback came
    // up, makes it 2.
    EXPECT_EQ(readings->downAgain.dumps, 1U);
    EXPECT_TRUE(readings->up.up);
    EXPECT_EQ(readings->up.dumps, 2U);
    // Ten datagrams of 1000 bytes moved the counter by at least 10,000 while the dump count stayed
    // at 2, so the new number came in without a dump.
    EXPECT_GE(readings->afterTraffic.received, readings->up.received + 10 * 1000);
    EXPECT_EQ(readings->afterTraffic.dumps, 2U);
}

// Read together, one look at the announcements serves both dumps.
TEST(LinuxLinkTableTest, LinksAndAddressesReadTogetherFollowTheAnnouncements)
{
    const auto readings = readInOwnNetwork();
    if (!readings)
        GTEST_SKIP() << "no network namespace of its own for the test here";

    EXPECT_FALSE(readings->togetherBefore.up);
    EXPECT_EQ(readings->togetherBefore.ipv4, 0);
    EXPECT_EQ(readings->togetherBefore.linkDumps, 1U);
    EXPECT_EQ(readings->togetherBefore.addressDumps, 1U);
    EXPECT_TRUE(readings->togetherAfter.up);
    EXPECT_EQ(readings->togetherAfter.ipv4, 1);
    // The loopback coming up changes a link and adds an address, yet each list is dumped only once
    // more, from 1 to 2.
    EXPECT_EQ(readings->togetherAfter.linkDumps, 2U);
    EXPECT_EQ(readings->togetherAfter.addressDumps, 2U);
}

} // namespace
