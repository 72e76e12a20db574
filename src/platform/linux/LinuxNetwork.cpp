#include "platform/linux/LinuxNetwork.h"

#include "platform/Sysctl.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <ifaddrs.h>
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

socklen_t addressLength(const sockaddr& address)
{
    switch (address.sa_family) {
    case AF_INET:
        return sizeof(sockaddr_in);
    case AF_INET6:
        return sizeof(sockaddr_in6);
    case AF_PACKET:
        return sizeof(sockaddr_ll);
    default:
        return sizeof(sockaddr);
    }
}

Network::Family family(int value)
{
    switch (value) {
    case AF_INET:
        return Network::Family::inet;
    case AF_PACKET:
        return Network::Family::link;
    default:
        return Network::Family::other;
    }
}

// An interface name that names an entry directly inside /sys/class/net and nothing else.
bool isPlainInterfaceName(std::string_view name)
{
    return !name.empty() && name.size() < IFNAMSIZ && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

} // namespace

LinuxNetwork::LinuxNetwork(LinuxRoots roots)
    : m_roots(std::move(roots))
{
}

LinuxNetwork::~LinuxNetwork()
{
    if (m_classNet >= 0)
        ::close(m_classNet);
    if (m_socket >= 0)
        ::close(m_socket);
}

bool LinuxNetwork::interfaceAddresses(std::vector<AddressEntry>& entries)
{
    entries.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        AddressEntry& entry = entries.emplace_back();
        entry.name = item->ifa_name ? item->ifa_name : "";
        entry.flags = static_cast<int32_t>(item->ifa_flags);
        if (item->ifa_addr) {
            entry.family = family(item->ifa_addr->sa_family);
            entry.hasAddress = true;
            entry.addressLength = std::min<socklen_t>(addressLength(*item->ifa_addr), sizeof entry.address);
            std::memcpy(&entry.address, item->ifa_addr, entry.addressLength);
            if (entry.family == Family::link && item->ifa_data) {
                const auto* stats = static_cast<const rtnl_link_stats*>(item->ifa_data);
                entry.linkCounters
                    = LinkCounters {.receivedBytes = stats->rx_bytes, .sentBytes = stats->tx_bytes};
            }
        }
    }
    ::freeifaddrs(list);
    return true;
}

std::optional<std::string> LinuxNetwork::numericHost(const sockaddr_storage& address, socklen_t length)
{
    std::array<char, NI_MAXHOST> host {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address),
            std::min<socklen_t>(length, sizeof address), host.data(), host.size(), nullptr, 0, NI_NUMERICHOST)
        != 0)
        return std::nullopt;
    return std::string(host.data(), ::strnlen(host.data(), host.size()));
}

std::optional<std::string> LinuxNetwork::indexToName(unsigned index)
{
    if (index == 0 || index > static_cast<unsigned>(std::numeric_limits<int>::max()))
        return std::nullopt;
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
    return std::string(request.ifr_name, ::strnlen(request.ifr_name, sizeof request.ifr_name));
}

bool LinuxNetwork::isTrafficInterface(std::string_view name)
{
    if (!isPlainInterfaceName(name))
        return false;
    if (m_classNet < 0) {
        const std::string path = m_roots.sys + "/class/net";
        m_classNet = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_classNet < 0)
            return false;
    }

    std::array<char, IFNAMSIZ + 16> path {};
    const auto at = std::ranges::copy(name, path.begin()).out;

    std::ranges::copy(std::string_view("/device"), at);
    struct stat status { };
    if (::fstatat(m_classNet, path.data(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;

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
    if (parsed.ec != std::errc() || (parsed.ptr != end && *parsed.ptr != '\n'))
        return false;
    return type == ethernetType;
}
