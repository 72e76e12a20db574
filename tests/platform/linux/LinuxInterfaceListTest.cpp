#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/Sysctl.h"
#include "platform/linux/LinuxInterfaceList.h"

namespace {

using Record = Sysctl::InterfaceRecord;

template<typename T> T field(const std::vector<std::byte>& bytes, std::size_t record, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + record * Record::size + offset, sizeof value);
    return value;
}

// One datagram of a link dump, built message by message.
class Datagram {
public:
    // A link message with the given attributes (type, payload bytes).
    Datagram& link(uint32_t sequence, int index, unsigned flags,
        std::vector<std::pair<uint16_t, std::vector<std::byte>>> attributes)
    {
        std::vector<std::byte> body(sizeof(ifinfomsg));
        ifinfomsg info {};
        info.ifi_index = index;
        info.ifi_flags = flags;
        std::memcpy(body.data(), &info, sizeof info);
        for (const auto& [type, payload] : attributes) {
            rtattr attribute {};
            attribute.rta_len = static_cast<unsigned short>(sizeof(rtattr) + payload.size());
            attribute.rta_type = type;
            const std::size_t at = body.size();
            body.resize(at + RTA_ALIGN(attribute.rta_len));
            std::memcpy(body.data() + at, &attribute, sizeof attribute);
            std::memcpy(body.data() + at + sizeof attribute, payload.data(), payload.size());
        }
        return message(RTM_NEWLINK, sequence, body);
    }

    Datagram& message(uint16_t type, uint32_t sequence, const std::vector<std::byte>& body = {})
    {
        nlmsghdr header {};
        header.nlmsg_len = static_cast<uint32_t>(NLMSG_HDRLEN + body.size());
        header.nlmsg_type = type;
        header.nlmsg_seq = sequence;
        const std::size_t at = bytes.size();
        bytes.resize(at + NLMSG_ALIGN(header.nlmsg_len));
        std::memcpy(bytes.data() + at, &header, sizeof header);
        if (!body.empty())
            std::memcpy(bytes.data() + at + NLMSG_HDRLEN, body.data(), body.size());
        return *this;
    }

    std::vector<std::byte> bytes;
};

std::vector<std::byte> stats64(uint64_t received, uint64_t sent)
{
    rtnl_link_stats64 stats {};
    stats.rx_bytes = received;
    stats.tx_bytes = sent;
    stats.rx_packets = 77;
    std::vector<std::byte> bytes(sizeof stats);
    std::memcpy(bytes.data(), &stats, sizeof stats);
    return bytes;
}

std::vector<std::byte> stats32(uint32_t received, uint32_t sent)
{
    rtnl_link_stats stats {};
    stats.rx_bytes = received;
    stats.tx_bytes = sent;
    std::vector<std::byte> bytes(sizeof stats);
    std::memcpy(bytes.data(), &stats, sizeof stats);
    return bytes;
}

std::vector<std::byte> text(const char* s)
{
    std::vector<std::byte> bytes(std::strlen(s) + 1);
    std::memcpy(bytes.data(), s, bytes.size());
    return bytes;
}

TEST(LinuxInterfaceListTest, TurnsLinkMessagesIntoRecords)
{
    Datagram datagram;
    datagram
        .link(7, 2, IFF_UP | IFF_RUNNING,
            {{IFLA_IFNAME, text("eth0")}, {IFLA_STATS, stats32(1, 2)},
                {IFLA_STATS64, stats64(5'000'000'000ULL, 42)}})
        .link(7, 3, IFF_UP, {{IFLA_STATS, stats32(10, 20)}}) // an older kernel's 32-bit statistics
        .link(7, 4, IFF_UP, {{IFLA_IFNAME, text("nostats")}}) // nothing to count: left out
        .link(7, 70000, IFF_UP, {{IFLA_STATS64, stats64(1, 1)}}) // beyond a 16-bit index: left out
        .link(6, 5, IFF_UP, {{IFLA_STATS64, stats64(1, 1)}}) // of an earlier dump
        .link(7, 6, IFF_UP, {{IFLA_STATS64, std::vector<std::byte>(8)}}); // statistics cut short

    std::vector<std::byte> records;
    EXPECT_EQ(
        LinuxInterfaceList::appendRecords(datagram.bytes, 7, records), LinuxInterfaceList::DumpStatus::more);
    ASSERT_EQ(records.size(), 2 * Record::size);
    EXPECT_EQ(field<uint16_t>(records, 0, Record::lengthOffset), Record::size);
    EXPECT_EQ(field<uint8_t>(records, 0, Record::typeOffset), Record::interfaceInfoType);
    EXPECT_EQ(field<int32_t>(records, 0, Record::flagsOffset), IFF_UP | IFF_RUNNING);
    EXPECT_EQ(field<uint16_t>(records, 0, Record::indexOffset), 2);
    EXPECT_EQ(field<uint64_t>(records, 0, Record::receivedBytesOffset), 5'000'000'000ULL);
    EXPECT_EQ(field<uint64_t>(records, 0, Record::sentBytesOffset), 42u);
    EXPECT_EQ(field<uint16_t>(records, 1, Record::indexOffset), 3);
    EXPECT_EQ(field<uint64_t>(records, 1, Record::receivedBytesOffset), 10u);
    EXPECT_EQ(field<uint64_t>(records, 1, Record::sentBytesOffset), 20u);
}

TEST(LinuxInterfaceListTest, TheEndOrAFaultOfTheDumpIsReported)
{
    std::vector<std::byte> records;
    EXPECT_EQ(LinuxInterfaceList::appendRecords(
                  Datagram().message(NLMSG_DONE, 1, std::vector<std::byte>(4)).bytes, 1, records),
        LinuxInterfaceList::DumpStatus::done);
    EXPECT_EQ(LinuxInterfaceList::appendRecords(
                  Datagram().message(NLMSG_ERROR, 1, std::vector<std::byte>(20)).bytes, 1, records),
        LinuxInterfaceList::DumpStatus::failed);
    EXPECT_EQ(LinuxInterfaceList::appendRecords(Datagram().message(NLMSG_DONE, 2).bytes, 1, records),
        LinuxInterfaceList::DumpStatus::more); // another dump's end

    auto cut = Datagram().link(1, 2, IFF_UP, {{IFLA_STATS64, stats64(1, 1)}}).bytes;
    cut.resize(cut.size() - 8);
    EXPECT_EQ(LinuxInterfaceList::appendRecords(cut, 1, records), LinuxInterfaceList::DumpStatus::failed);
    std::vector<std::byte> header(sizeof(nlmsghdr));
    EXPECT_EQ(LinuxInterfaceList::appendRecords(header, 1, records),
        LinuxInterfaceList::DumpStatus::failed); // length 0
    EXPECT_EQ(LinuxInterfaceList::appendRecords({}, 1, records), LinuxInterfaceList::DumpStatus::more);
    EXPECT_TRUE(records.empty());
}

TEST(LinuxInterfaceListTest, AnAttributeLongerThanItsMessageEndsTheAttributes)
{
    auto bytes
        = Datagram().link(1, 2, IFF_UP, {{IFLA_STATS64, stats64(1, 1)}, {IFLA_IFNAME, text("eth0")}}).bytes;
    // Let the name attribute claim more than is left.
    const std::size_t nameAt = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ifinfomsg))
        + RTA_ALIGN(sizeof(rtattr) + sizeof(rtnl_link_stats64));
    const unsigned short tooLong = 1000;
    std::memcpy(bytes.data() + nameAt, &tooLong, sizeof tooLong);
    std::vector<std::byte> records;
    LinuxInterfaceList::appendRecords(bytes, 1, records);
    EXPECT_EQ(records.size(), Record::size);
}

// The rest asks this machine's kernel.

TEST(LinuxInterfaceListTest, ReadsThisMachinesLinksWithTheSysctlContract)
{
    LinuxInterfaceList list;
    const auto length = list.read(Sysctl::interfaceListMib, {});
    ASSERT_TRUE(length);
    ASSERT_GT(*length, 0u);
    EXPECT_EQ(*length % Record::size, 0u);

    std::vector<std::byte> small(*length - 1);
    EXPECT_FALSE(list.read(Sysctl::interfaceListMib, small));
    const std::array<int, 6> other {4, 17, 0, 0, 3, 0};
    EXPECT_FALSE(list.read(other, {}));

    std::vector<std::byte> buffer(*length + 4 * Record::size);
    const auto filled = list.read(Sysctl::interfaceListMib, buffer);
    ASSERT_TRUE(filled);
    ASSERT_GE(*filled, Record::size);
    buffer.resize(*filled);

    const unsigned loopback = ::if_nametoindex("lo");
    bool sawLoopback = false;
    for (std::size_t i = 0; i < buffer.size() / Record::size; ++i) {
        if (field<uint16_t>(buffer, i, Record::indexOffset) == loopback) {
            sawLoopback = true;
            EXPECT_TRUE(field<int32_t>(buffer, i, Record::flagsOffset) & Sysctl::flagLoopback);
        }
    }
    EXPECT_TRUE(sawLoopback);
}

uint64_t loopbackReceived(LinuxInterfaceList& list)
{
    std::vector<std::byte> buffer(list.read(Sysctl::interfaceListMib, {}).value());
    buffer.resize(list.read(Sysctl::interfaceListMib, buffer).value());
    const unsigned loopback = ::if_nametoindex("lo");
    for (std::size_t i = 0; i < buffer.size() / Record::size; ++i) {
        if (field<uint16_t>(buffer, i, Record::indexOffset) == loopback)
            return field<uint64_t>(buffer, i, Record::receivedBytesOffset);
    }
    return 0;
}

TEST(LinuxInterfaceListTest, CountersFollowTraffic)
{
    LinuxInterfaceList list;
    const uint64_t before = loopbackReceived(list);

    const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sender, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(9); // discard; the datagram crosses the loopback whether or not anyone listens
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::vector<char> payload(1000, 'x');
    for (int i = 0; i < 10; ++i)
        ::sendto(
            sender, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(sender);

    EXPECT_GE(loopbackReceived(list), before + 10 * 1000);
}

} // namespace
