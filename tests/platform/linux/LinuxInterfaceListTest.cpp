/*
 * Checks how links become the fixed-size byte records of the interface list sysctl, first from
 * links made by hand and then from this machine's kernel. The results are read back through the
 * record's byte offsets, as a caller of the sysctl would see them. The last test reads the
 * loopback's counter twice through one link table, with traffic sent in between.
 */
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/Sysctl.h"
#include "platform/linux/LinuxInterfaceList.h"

namespace {

using Record = Sysctl::InterfaceRecord;
using Link = LinuxLinkTable::Link;

// Copies the bytes instead of casting a pointer, since a field need not be aligned for T inside
// the buffer. T must have the field's width, and the record must lie within the buffer: record 1
// starts at Record::size.
template<typename T> T field(const std::vector<std::byte>& bytes, std::size_t record, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + record * Record::size + offset, sizeof value);
    return value;
}

// In both pairs the received bytes come first and the sent bytes second; nullopt stands for
// statistics the link does not have.
Link link(int index, unsigned flags, std::optional<std::pair<uint64_t, uint64_t>> bytes64,
    std::optional<std::pair<uint32_t, uint32_t>> bytes32 = std::nullopt)
{
    Link l;
    l.index = index;
    l.flags = flags;
    l.bytes64 = bytes64;
    l.bytes32 = bytes32;
    return l;
}

TEST(LinuxInterfaceListTest, TurnsLinksIntoRecords)
{
    const std::vector<Link> links {
        link(2, IFF_UP | IFF_RUNNING, std::pair<uint64_t, uint64_t> {5'000'000'000ULL, 42},
            std::pair<uint32_t, uint32_t> {1, 2}),
        link(3, IFF_UP, std::nullopt,
            std::pair<uint32_t, uint32_t> {10, 20}), // an older kernel's 32-bit statistics
        link(4, IFF_UP, std::nullopt), // nothing to count
        link(70000, IFF_UP, std::pair<uint64_t, uint64_t> {1, 1}), // beyond a 16-bit index
    };
    std::vector<std::byte> records;
    LinuxInterfaceList::records(links, records);
    // Four links give two records: link 4 has no counters and 70000 exceeds 65535. This is an
    // ASSERT because field() would otherwise read past a shorter buffer.
    ASSERT_EQ(records.size(), 2 * Record::size);
    EXPECT_EQ(field<uint16_t>(records, 0, Record::lengthOffset), Record::size);
    EXPECT_EQ(field<uint8_t>(records, 0, Record::typeOffset), Record::interfaceInfoType);
    EXPECT_EQ(field<int32_t>(records, 0, Record::flagsOffset), IFF_UP | IFF_RUNNING);
    EXPECT_EQ(field<uint16_t>(records, 0, Record::indexOffset), 2);
    // 5,000,000,000 does not fit into 32 bits, so this also shows that the 64-bit pair is
    // preferred to the 32-bit one.
    EXPECT_EQ(field<uint64_t>(records, 0, Record::receivedBytesOffset), 5'000'000'000ULL);
    EXPECT_EQ(field<uint64_t>(records, 0, Record::sentBytesOffset), 42u);
    EXPECT_EQ(field<uint16_t>(records, 1, Record::indexOffset), 3);
    EXPECT_EQ(field<uint64_t>(records, 1, Record::receivedBytesOffset), 10u);
    EXPECT_EQ(field<uint64_t>(records, 1, Record::sentBytesOffset), 20u);
}

// The rest asks this machine's kernel.

TEST(LinuxInterfaceListTest, ReadsThisMachinesLinksWithTheSysctlContract)
{
    LinuxLinkTable table;
    LinuxInterfaceList list(table);
    // An empty buffer asks only for the length needed, as a null buffer does with sysctl.
    const auto length = list.read(Sysctl::interfaceListMib, {});
    ASSERT_TRUE(length);
    ASSERT_GT(*length, 0u);
    EXPECT_EQ(*length % Record::size, 0u);

    // One byte too few must fail as a whole, not yield a shortened list.
    std::vector<std::byte> small(*length - 1);
    EXPECT_FALSE(list.read(Sysctl::interfaceListMib, small));
    const std::array<int, 6> other {4, 17, 0, 0, 3, 0};
    EXPECT_FALSE(list.read(other, {}));

    // Links may appear between the two reads, so there is room for four more; the resize below
    // then cuts the buffer to what was filled.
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

uint64_t loopbackReceived(LinuxLinkTable& table)
{
    LinuxInterfaceList list(table);
    table.links(); // as the address list of a reading does first
    // The first read sizes the buffer and the second fills it. If either fails, value() throws and
    // the test fails.
    std::vector<std::byte> buffer(list.read(Sysctl::interfaceListMib, {}).value());
    buffer.resize(list.read(Sysctl::interfaceListMib, buffer).value());
    const unsigned loopback = ::if_nametoindex("lo");
    for (std::size_t i = 0; i < buffer.size() / Record::size; ++i) {
        if (field<uint16_t>(buffer, i, Record::indexOffset) == loopback)
            return field<uint64_t>(buffer, i, Record::receivedBytesOffset);
    }
    // Without a loopback record the result is 0, and the caller's last comparison then fails.
    return 0;
}

TEST(LinuxInterfaceListTest, CountersFollowTraffic)
{
    LinuxLinkTable table;
    const uint64_t before = loopbackReceived(table);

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

    // Ten payloads of 1000 bytes add at least 10,000; headers and other local traffic can only add
    // to that, hence GE.
    EXPECT_GE(loopbackReceived(table), before + 10 * 1000);
}

} // namespace
