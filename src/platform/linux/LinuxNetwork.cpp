/*
 * Lists network interfaces with their addresses and answers questions about single ones: the name
 * for an index, the text form of an address, and whether a link is a hardware Ethernet-type one.
 * The list is built from the shared link table, and the later lookups by index or name try that
 * table's recent dump before they turn to the kernel. Two descriptors, a socket and the
 * /sys/class/net directory, are opened on first need and kept until destruction. Verdicts on links
 * are remembered by name and index together.
 */
#include "platform/linux/LinuxNetwork.h"

#include "platform/Sysctl.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_link.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int ethernetType = 1; // ARPHRD_ETHER, also the type of Wi-Fi links
// A bound on remembered links, for a machine that keeps creating new ones.
constexpr std::size_t maxVerdicts = 256;

// An interface name that names an entry directly inside /sys/class/net and nothing else.
bool isPlainInterfaceName(std::string_view name)
{
    // The size limit leaves room for the terminator, and readTrafficInterface sizes its path
    // buffer on it. The explicit length 2 keeps the NUL in the set of refused characters, as a
    // plain literal would end before it.
    return !name.empty() && name.size() < IFNAMSIZ && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// Copies the bytes of a socket address structure into the entry. T has to be trivially copyable
// and no larger than entry.address.
template<typename T> void setAddress(Network::AddressEntry& entry, const T& address)
{
    entry.hasAddress = true;
    entry.addressLength = sizeof address;
    std::memcpy(&entry.address, &address, sizeof address);
}

} // namespace

LinuxNetwork::LinuxNetwork(LinuxLinkTable& links, LinuxRoots roots)
    : m_links(links)
    , m_roots(std::move(roots))
{
}

LinuxNetwork::~LinuxNetwork()
{
    // Both descriptors are opened lazily, so either may still be negative here. The link table is
    // only referenced and is not closed.
    if (m_classNet >= 0)
        ::close(m_classNet);
    if (m_socket >= 0)
        ::close(m_socket);
}

// Writes one link entry per link, then one entry per IP address that repeats its link's name and
// flags. When either dump is missing it returns false with `entries` empty.
bool LinuxNetwork::interfaceAddresses(std::vector<AddressEntry>& entries)
{
    // getifaddrs makes the same two dumps, but on a new socket and into new memory each time.
    entries.clear();
    // The pointers lead into the table's own storage, so nothing may call the table again while
    // the loops below run.
    const auto [links, addresses] = m_links.linksAndAddresses();
    if (!links)
        return false;
    for (const auto& link : *links) {
        AddressEntry& entry = entries.emplace_back();
        entry.name = link.name;
        entry.flags = static_cast<int32_t>(link.flags);
        entry.family = Family::link;
        if (link.hardwareAddressLength > 0) {
            sockaddr_ll address {};
            address.sll_family = AF_PACKET;
            address.sll_ifindex = link.index;
            address.sll_hatype = link.type;
            address.sll_halen = static_cast<unsigned char>(link.hardwareAddressLength);
            std::memcpy(address.sll_addr, link.hardwareAddress.data(), link.hardwareAddressLength);
            setAddress(entry, address);
        }
        // A link that reported no 32-bit counters keeps an entry without counters rather than one
        // with zeros.
        if (link.bytes32)
            entry.linkCounters
                = LinkCounters {.receivedBytes = link.bytes32->first, .sentBytes = link.bytes32->second};
    }

    if (!addresses) {
        // The link entries are already in the list by now, and a failed call must not leave half a
        // result behind.
        entries.clear();
        return false;
    }
    for (const auto& address : *addresses) {
        const auto link = std::ranges::find(*links, address.index, &LinuxLinkTable::Link::index);
        if (link == links->end())
            continue; // its link appeared after the link dump

        AddressEntry& entry = entries.emplace_back();
        entry.name = link->name;
        entry.flags = static_cast<int32_t>(link->flags);
        if (address.family == AF_INET) {
            entry.family = Family::inet;
            sockaddr_in in {};
            in.sin_family = AF_INET;
            std::memcpy(&in.sin_addr, address.address.data(), sizeof in.sin_addr);
            setAddress(entry, in);
        } else {
            entry.family = Family::other;
            sockaddr_in6 in6 {};
            in6.sin6_family = AF_INET6;
            std::memcpy(&in6.sin6_addr, address.address.data(), sizeof in6.sin6_addr);
            // The same link-local address, such as fe80::1, can exist on several links, so the
            // scope id records which link this one belongs to.
            if (IN6_IS_ADDR_LINKLOCAL(&in6.sin6_addr) || IN6_IS_ADDR_MC_LINKLOCAL(&in6.sin6_addr))
                in6.sin6_scope_id = static_cast<uint32_t>(address.index);
            setAddress(entry, in6);
        }
    }
    return true;
}

std::optional<std::string> LinuxNetwork::numericHost(const sockaddr_storage& address, socklen_t length)
{
    std::array<char, NI_MAXHOST> host {};
    // An IPv4 address reads the same from inet_ntop, without getnameinfo's locking and set-up.
    if (address.ss_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        if (::inet_ntop(AF_INET, &in->sin_addr, host.data(), static_cast<socklen_t>(host.size())) == nullptr)
            return std::nullopt;
        return std::string(host.data());
    }
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address),
            std::min<socklen_t>(length, sizeof address), host.data(), host.size(), nullptr, 0, NI_NUMERICHOST)
        != 0)
        return std::nullopt;
    return std::string(host.data(), ::strnlen(host.data(), host.size()));
}

// Tries the recent link dump first, then an ioctl on a kept socket, and if_indextoname only when
// no socket can be had.
std::optional<std::string> LinuxNetwork::indexToName(unsigned index)
{
    // Index 0 names no interface, and a value above INT_MAX would turn negative in the casts
    // below.
    if (index == 0 || index > static_cast<unsigned>(std::numeric_limits<int>::max()))
        return std::nullopt;
    // The reading that asks has just dumped the links, names included.
    if (const auto* links = m_links.recentLinks()) {
        const auto link = std::ranges::find(*links, static_cast<int>(index), &LinuxLinkTable::Link::index);
        // An index missing from the dump may belong to a newer link, so the kernel is still asked.
        if (link != links->end())
            return link->name;
    }
    // The socket serves only as a handle for the ioctl and carries no traffic. If opening it
    // fails, the next call tries again.
    if (m_socket < 0)
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        std::array<char, IF_NAMESIZE + 1> name {};
        if (!::if_indextoname(index, name.data()))
            return std::nullopt;
        return std::string(name.data());
    }
    ifreq request {};
    request.ifr_ifindex = static_cast<int>(index);
    if (::ioctl(m_socket, SIOCGIFNAME, &request) != 0)
        return std::nullopt;
    // The length is bounded by the field, so a name that filled it without a terminator would not
    // be read past its end.
    return std::string(request.ifr_name, ::strnlen(request.ifr_name, sizeof request.ifr_name));
}

// With the link in the recent dump, the verdict is remembered and sysfs is read once per name and
// index. Without it there is no index to file the verdict under, so sysfs is read on each call.
bool LinuxNetwork::isTrafficInterface(std::string_view name)
{
    if (!isPlainInterfaceName(name))
        return false;
    // Names of the current link table are kept with their index: another link that later
    // takes the name has another index.
    const LinuxLinkTable::Link* link = nullptr;
    if (const auto* links = m_links.recentLinks()) {
        const auto found = std::ranges::find(*links, name, &LinuxLinkTable::Link::name);
        link = found != links->end() ? &*found : nullptr;
    }
    if (!link)
        return readTrafficInterface(name);
    // If eth0 with index 2 goes and a new eth0 gets index 7, the old verdict does not match and
    // the new link is examined. A renamed link is examined again too.
    const auto known = std::ranges::find_if(
        m_verdicts, [&](const Verdict& v) { return v.index == link->index && v.name == name; });
    if (known != m_verdicts.end())
        return known->traffic;
    const bool traffic = readTrafficInterface(name);
    // Emptying the whole list is enough, since a lost verdict only costs another sysfs read.
    if (m_verdicts.size() >= maxVerdicts)
        m_verdicts.clear();
    m_verdicts.push_back(Verdict {.name = std::string(name), .index = link->index, .traffic = traffic});
    return traffic;
}

// Says yes only when the link has a `device` entry, which virtual links such as loopback lack, and
// its `type` reads 1. A step that fails counts as no.
bool LinuxNetwork::readTrafficInterface(std::string_view name)
{
    if (m_classNet < 0) {
        const std::string path = m_roots.sys + "/class/net";
        // O_PATH is enough because the descriptor is only the starting point for the relative
        // lookups below.
        m_classNet = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_classNet < 0)
            return false;
    }

    // A name has at most 15 characters, so with "/device" and the terminator 23 of the 32 bytes
    // are used. The zero fill supplies the terminator.
    std::array<char, IFNAMSIZ + 16> path {};
    const auto at = std::ranges::copy(name, path.begin()).out;

    std::ranges::copy(std::string_view("/device"), at);
    struct stat status { };
    // Only the presence of the entry matters, so the symlink itself is examined and its target may
    // be anything.
    if (::fstatat(m_classNet, path.data(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;

    // "/type" is shorter than "/device", and without the wipe the path would end in "/typece".
    std::ranges::fill(at, path.end(), '\0');
    std::ranges::copy(std::string_view("/type"), at);
    const int fd = ::openat(m_classNet, path.data(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::array<char, 32> text {};
    const ssize_t length = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (length <= 0)
        return false;
    int type = -1;
    const char* end = text.data() + length;
    const auto parsed = std::from_chars(text.data(), end, type);
    // The number must end at a newline or at the end of what was read: "1\n" is accepted, "1x" is
    // not.
    if (parsed.ec != std::errc() || (parsed.ptr != end && *parsed.ptr != '\n'))
        return false;
    return type == ethernetType;
}
