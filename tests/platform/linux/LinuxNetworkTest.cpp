#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

#include "ScratchTree.h"
#include "TestSupport.h"
#include "platform/Sysctl.h"
#include "platform/linux/LinuxNetwork.h"

namespace {

LinuxRoots fixtureRoots(const char* machine)
{
    const std::string root = testsupport::fixturePath(QString::fromUtf8(machine)).toStdString();
    return LinuxRoots {
        .proc = root + "/proc", .sys = root + "/sys", .dev = root + "/dev", .run = root + "/run"};
}

struct TrafficCase {
    const char* machine;
    const char* name;
    bool traffic;
};

// The odd names at the end must not be followed as paths: below the class directory, ../net/eth0
// and eth0/../eth0 would both lead to the real eth0 of the vm tree. The last name has 21
// characters, while Linux allows 15.
TEST(LinuxNetworkTest, TrafficInterfacesAreHardwareEthernetOrWifi)
{
    const TrafficCase cases[] = {
        {"laptop-hybrid", "wlp0s20f3", true},
        {"laptop-hybrid", "enx00e04c680001", true}, // USB Ethernet
        {"laptop-hybrid", "lo", false},
        {"laptop-hybrid", "docker0", false}, // a bridge: Ethernet without hardware
        {"laptop-hybrid", "virbr0", false},
        {"laptop-hybrid", "wwan0", false}, // hardware, but not Ethernet
        {"laptop-hybrid", "tun0", false},
        {"laptop-hybrid", "eth7", false}, // vanished
        {"desktop", "enp5s0", true},
        {"desktop", "br0", false},
        {"desktop", "veth9f2c1a7", false},
        {"vm", "eth0", true},
        {"vm", "ifb0", false},
        {"vm", "", false},
        {"vm", ".", false},
        {"vm", "..", false},
        {"vm", "../net/eth0", false},
        {"vm", "eth0/../eth0", false},
        {"vm", "averyveryverylongname", false},
    };
    for (const auto& c : cases) {
        // The trees differ by machine, so each case gets a link table and a network of its own.
        LinuxLinkTable links;
        LinuxNetwork network(links, fixtureRoots(c.machine));
        EXPECT_EQ(network.isTrafficInterface(c.name), c.traffic) << c.machine << " " << c.name;
    }
    LinuxLinkTable links;
    LinuxNetwork network(links, fixtureRoots("vm"));
    // The view is six characters long, with a NUL after eth0. Passed on as a C string it would end
    // there and match the real eth0.
    EXPECT_FALSE(network.isTrafficInterface(std::string_view("eth0\0x", 6)));
}

TEST(LinuxNetworkTest, MissingOrOddSysfsEntriesAreNotTrafficInterfaces)
{
    LinuxLinkTable links;
    // The directory does not exist, and that must read as a plain no.
    LinuxNetwork missing(links, LinuxRoots {.sys = "/nonexistent"});
    EXPECT_FALSE(missing.isTrafficInterface("eth0"));

    // The whole text has to be the number 1, with or without its newline. A parser that stopped at
    // the first blank would take "1 2" for Ethernet.
    const std::pair<const char*, bool> types[] = {{"1", true}, {"1\n", true}, {"", false}, {"ether\n", false},
        {"1 2\n", false}, {"-1\n", false}, {"772\n", false}};
    for (const auto& [type, traffic] : types) {
        ScratchTree tree;
        // An empty uevent will do: writing it makes the device directory exist, which is what
        // marks eth0 as hardware.
        ASSERT_TRUE(tree.write(QStringLiteral("sys/class/net/eth0/device/uevent"), ""));
        ASSERT_TRUE(tree.write(QStringLiteral("sys/class/net/eth0/type"), type));
        ASSERT_TRUE(tree.write(QStringLiteral("sys/class/net/eth1/type"), "1\n")); // no device
        LinuxNetwork network(links, LinuxRoots {.sys = tree.path() + "/sys"});
        EXPECT_EQ(network.isTrafficInterface("eth0"), traffic) << type;
        // eth1 has the right type and fails for want of a device directory, whatever type eth0 has
        // in this round.
        EXPECT_FALSE(network.isTrafficInterface("eth1"));
    }
}

// The rest reads this machine, which has at least a loopback interface.

TEST(LinuxNetworkTest, ListsTheLoopbackWithItsAddressAndLinkCounters)
{
    LinuxLinkTable links;
    LinuxNetwork network(links);
    std::vector<Network::AddressEntry> entries;
    ASSERT_TRUE(network.interfaceAddresses(entries));

    // An interface appears once for each of its addresses, so lo is looked up twice, as an IPv4
    // entry here and as a link entry below.
    const auto inet = std::ranges::find_if(
        entries, [](const auto& e) { return e.name == "lo" && e.family == Network::Family::inet; });
    ASSERT_NE(inet, entries.end());
    // Also checks that the Sysctl constants fit the flag bits Linux uses.
    EXPECT_TRUE(inet->flags & Sysctl::flagLoopback);
    EXPECT_TRUE(inet->flags & Sysctl::flagUp);
    ASSERT_TRUE(inet->hasAddress);
    EXPECT_EQ(network.numericHost(inet->address, inet->addressLength), "127.0.0.1");

    const auto link = std::ranges::find_if(
        entries, [](const auto& e) { return e.name == "lo" && e.family == Network::Family::link; });
    ASSERT_NE(link, entries.end());
    EXPECT_TRUE(link->linkCounters);

    // The storage is reused: a second call gives the same list, not a longer one.
    const auto count = entries.size();
    ASSERT_TRUE(network.interfaceAddresses(entries));
    EXPECT_EQ(entries.size(), count);
}

// Walks both lists in step, so the order and the number of entries have to agree too.
TEST(LinuxNetworkTest, GivesTheListGetifaddrsGives)
{
    LinuxLinkTable links;
    LinuxNetwork network(links);
    std::vector<Network::AddressEntry> entries;
    ASSERT_TRUE(network.interfaceAddresses(entries));

    ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    std::size_t i = 0;
    for (const ifaddrs* item = list; item; item = item->ifa_next, ++i) {
        // Guards entries[i] when getifaddrs gives more entries; the opposite case is caught by the
        // count after the loop.
        ASSERT_LT(i, entries.size());
        const auto& entry = entries[i];
        EXPECT_EQ(entry.name, item->ifa_name);
        EXPECT_EQ(entry.flags, static_cast<int32_t>(item->ifa_flags)) << entry.name;
        ASSERT_EQ(entry.hasAddress, item->ifa_addr != nullptr) << entry.name;
        // getifaddrs may leave ifa_addr null for an interface without an address, and the checks
        // below would read through it.
        if (!item->ifa_addr)
            continue;
        const int family = item->ifa_addr->sa_family;
        EXPECT_EQ(entry.address.ss_family, family) << entry.name;
        // IPv6 lands in other, although its address is still filled in and compared below.
        EXPECT_EQ(entry.family,
            family == AF_INET         ? Network::Family::inet
                : family == AF_PACKET ? Network::Family::link
                                      : Network::Family::other)
            << entry.name;
        // Compares just the bytes the family defines, since the libc structure can be smaller than
        // sockaddr_storage. For a link address these are the 12 bytes before sll_addr plus its 8
        // bytes, 20 in all.
        const std::size_t compared = family == AF_INET ? sizeof(sockaddr_in)
            : family == AF_INET6                       ? sizeof(sockaddr_in6)
                                                       : offsetof(sockaddr_ll, sll_addr) + 8;
        EXPECT_EQ(std::memcmp(&entry.address, item->ifa_addr, compared), 0) << entry.name;
        if (family == AF_PACKET) {
            ASSERT_EQ(entry.linkCounters.has_value(), item->ifa_data != nullptr) << entry.name;
            if (item->ifa_data) { // counters move; the loopback's can only grow between the two calls
                EXPECT_LE(entry.linkCounters->receivedBytes,
                    static_cast<const rtnl_link_stats*>(item->ifa_data)->rx_bytes);
            }
        }
    }
    EXPECT_EQ(i, entries.size());
    ::freeifaddrs(list);
}

TEST(LinuxNetworkTest, RendersAddressesNumerically)
{
    LinuxLinkTable links;
    LinuxNetwork network(links);
    sockaddr_storage storage {};
    sockaddr_in address {};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "192.168.1.4", &address.sin_addr);
    std::memcpy(&storage, &address, sizeof address);
    EXPECT_EQ(network.numericHost(storage, sizeof address), "192.168.1.4");
    EXPECT_FALSE(network.numericHost(storage, 3)); // too short for its family
    // The address bytes stay as they were and the length is ample, so the unknown family alone
    // causes the refusal.
    storage.ss_family = 12345;
    EXPECT_FALSE(network.numericHost(storage, sizeof storage));
}

TEST(LinuxNetworkTest, NamesInterfacesByIndex)
{
    LinuxLinkTable links;
    LinuxNetwork network(links);
    const unsigned loopback = ::if_nametoindex("lo");
    ASSERT_NE(loopback, 0u);
    // Asked twice, so that an answer kept from the first call would be tried as well.
    EXPECT_EQ(network.indexToName(loopback), "lo");
    EXPECT_EQ(network.indexToName(loopback), "lo");
    // 0 is what if_nametoindex returns on failure, so it names no interface. ~0u below is
    // 4294967295, which does not fit a signed 32-bit index.
    EXPECT_FALSE(network.indexToName(0));
    EXPECT_FALSE(network.indexToName(65535)); // no such interface
    EXPECT_FALSE(network.indexToName(~0u));
}

} // namespace
