/*
 * Keeps lists of the machine's network links and addresses, filled by netlink dumps and reused
 * while nothing has changed. Each look first drains the announcements on a watching socket, which
 * mark a list as changed. A changed list is dumped again over a second socket and parsed datagram
 * by datagram; an unchanged link list only has its byte counters refreshed from /proc/net/dev.
 * Returned pointers lead into this object, so a later reading changes what they show. The buffers
 * and lists are shared without locks.
 */
#include "platform/linux/LinuxLinkTable.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Dump datagrams are at most 32 KiB; twice that leaves room for any kernel.
constexpr std::size_t receiveSize = 64 * 1024;

template<typename T> T load(std::span<const std::byte> bytes, std::size_t offset)
{
    T value;
    // The offset need not be aligned for T, so the value is copied out instead of read through a
    // cast pointer.
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

constexpr std::size_t align4(std::size_t n)
{
    // Netlink pads to multiples of four: 5 becomes 8, and 8 stays 8.
    return (n + 3) & ~std::size_t {3};
}

// Calls `visit(type, payload)` for each attribute after the fixed header of a message;
// an attribute that claims more than is left ends the walk.
template<typename Visit>
void forEachAttribute(std::span<const std::byte> message, std::size_t start, Visit visit)
{
    std::size_t offset = start;
    while (offset + sizeof(rtattr) <= message.size()) {
        const auto attribute = load<rtattr>(message, offset);
        // The length includes the attribute's own header. A smaller value would make the payload
        // length wrap round, and 0 would keep the walk on the same spot for ever.
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > message.size() - offset)
            return;
        visit(
            attribute.rta_type, message.subspan(offset + sizeof(rtattr), attribute.rta_len - sizeof(rtattr)));
        // The step may pass the end when the last attribute lacks its padding; the loop condition
        // then ends the walk.
        offset += align4(attribute.rta_len);
    }
}

// Calls `visit(message)` for each message of the dump numbered `sequence` in `datagram`.
template<typename Visit>
LinuxLinkTable::DumpStatus forEachMessage(std::span<const std::byte> datagram, uint32_t sequence, Visit visit)
{
    std::size_t offset = 0;
    while (offset + sizeof(nlmsghdr) <= datagram.size()) {
        const auto header = load<nlmsghdr>(datagram, offset);
        // Unlike a bad attribute, a bad message length fails the whole dump, because the start of
        // the next message can no longer be found.
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > datagram.size() - offset)
            return LinuxLinkTable::DumpStatus::failed;
        const auto message = datagram.subspan(offset, header.nlmsg_len);
        // Cut to what is left, as the last message may come without padding.
        offset += std::min(align4(header.nlmsg_len), datagram.size() - offset);
        if (header.nlmsg_seq != sequence)
            continue; // left over from an earlier dump
        if (header.nlmsg_type == NLMSG_DONE)
            return LinuxLinkTable::DumpStatus::done;
        if (header.nlmsg_type == NLMSG_ERROR)
            return LinuxLinkTable::DumpStatus::failed;
        visit(header.nlmsg_type, message);
    }
    // The datagram ended without the closing message, so the caller has to receive another one.
    return LinuxLinkTable::DumpStatus::more;
}

constexpr std::size_t messageHeaderSize = align4(sizeof(nlmsghdr));

} // namespace

LinuxLinkTable::~LinuxLinkTable()
{
    closeSocket();
    closeWatch();
    if (m_counters >= 0)
        ::close(m_counters);
}

void LinuxLinkTable::closeWatch()
{
    if (m_watch >= 0)
        ::close(m_watch);
    m_watch = -1;
}

void LinuxLinkTable::closeSocket()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

// Appends to `links`, because one dump can be spread over several datagrams; clearing the list
// beforehand is up to the caller.
LinuxLinkTable::DumpStatus LinuxLinkTable::parseLinks(
    std::span<const std::byte> datagram, uint32_t sequence, std::vector<Link>& links)
{
    return forEachMessage(datagram, sequence, [&links](uint16_t type, std::span<const std::byte> message) {
        if (type != RTM_NEWLINK || message.size() < messageHeaderSize + sizeof(ifinfomsg))
            return;
        const auto info = load<ifinfomsg>(message, messageHeaderSize);
        if (info.ifi_index <= 0)
            return;
        Link& link = links.emplace_back();
        link.index = info.ifi_index;
        link.flags = info.ifi_flags;
        link.type = info.ifi_type;
        forEachAttribute(message, messageHeaderSize + align4(sizeof(ifinfomsg)),
            [&link](unsigned short attribute, std::span<const std::byte> payload) {
                switch (attribute) {
                case IFLA_IFNAME: {
                    const auto* text = reinterpret_cast<const char*>(payload.data());
                    // The payload's size bounds the search for the closing zero, so a name without
                    // one is still read correctly.
                    link.name.assign(text, ::strnlen(text, payload.size()));
                    break;
                }
                case IFLA_ADDRESS:
                    // An address too long for the field is left out whole, not cut short.
                    if (payload.size() <= link.hardwareAddress.size()) {
                        std::memcpy(link.hardwareAddress.data(), payload.data(), payload.size());
                        link.hardwareAddressLength = payload.size();
                    }
                    break;
                case IFLA_STATS:
                    // Only the part up to the sent bytes has to be there, so a structure shorter
                    // or longer than the one compiled in still works.
                    if (payload.size() >= offsetof(rtnl_link_stats, tx_bytes) + sizeof(uint32_t))
                        link.bytes32 = {load<uint32_t>(payload, offsetof(rtnl_link_stats, rx_bytes)),
                            load<uint32_t>(payload, offsetof(rtnl_link_stats, tx_bytes))};
                    break;
                case IFLA_STATS64:
                    if (payload.size() >= offsetof(rtnl_link_stats64, tx_bytes) + sizeof(uint64_t))
                        link.bytes64 = {load<uint64_t>(payload, offsetof(rtnl_link_stats64, rx_bytes)),
                            load<uint64_t>(payload, offsetof(rtnl_link_stats64, tx_bytes))};
                    break;
                default:
                    break;
                }
            });
    });
}

LinuxLinkTable::DumpStatus LinuxLinkTable::parseAddresses(
    std::span<const std::byte> datagram, uint32_t sequence, std::vector<Address>& addresses)
{
    return forEachMessage(
        datagram, sequence, [&addresses](uint16_t type, std::span<const std::byte> message) {
            if (type != RTM_NEWADDR || message.size() < messageHeaderSize + sizeof(ifaddrmsg))
                return;
            const auto info = load<ifaddrmsg>(message, messageHeaderSize);
            // Also the payload length to expect below; a family other than IPv4 and IPv6 gives 0
            // and is skipped.
            const std::size_t length = info.ifa_family == AF_INET ? 4 : info.ifa_family == AF_INET6 ? 16 : 0;
            if (length == 0 || info.ifa_index == 0 || info.ifa_index > static_cast<uint32_t>(INT32_MAX))
                return;
            // The local address; IFA_ADDRESS is the peer's on a point-to-point link.
            std::optional<std::span<const std::byte>> local;
            std::optional<std::span<const std::byte>> address;
            forEachAttribute(message, messageHeaderSize + align4(sizeof(ifaddrmsg)),
                [&](unsigned short attribute, std::span<const std::byte> payload) {
                    // Ensures that the copy of `length` bytes at the end stays within the chosen
                    // payload.
                    if (payload.size() != length)
                        return;
                    if (attribute == IFA_LOCAL)
                        local = payload;
                    else if (attribute == IFA_ADDRESS)
                        address = payload;
                });
            // IPv6 entries usually carry no IFA_LOCAL, in which case IFA_ADDRESS is the link's own
            // address.
            const auto chosen = local ? local : address;
            if (!chosen)
                return;
            Address& entry = addresses.emplace_back();
            entry.index = static_cast<int>(info.ifa_index);
            entry.family = info.ifa_family;
            std::memcpy(entry.address.data(), chosen->data(), length);
        });
}

// Sends one dump request and hands each datagram of the answer to `parse` until it reports the
// end. On failure `parse` may already have stored some entries, so the caller must not use its
// list.
template<typename Parse> bool LinuxLinkTable::dump(uint16_t type, Parse parse)
{
    // The socket is kept from dump to dump and opened again only after a failure has closed it.
    if (m_socket < 0) {
        m_socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (m_socket < 0)
            return false;
        // The kernel answers a dump at once; the timeout only keeps a broken socket from hanging a reading.
        const timeval timeout {1, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        m_receive.resize(receiveSize);
    }

    // Each request carries exactly the header its type expects, so the kernel finds no stray bytes.
    struct {
        nlmsghdr header;
        union {
            ifinfomsg link;
            ifaddrmsg address;
        } body;
    } request {};
    // Both bodies share the union, and only the used part is sent: 24 bytes in all for addresses,
    // 32 for links.
    const std::size_t bodySize = type == RTM_GETADDR ? sizeof(ifaddrmsg) : sizeof(ifinfomsg);
    request.header.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(bodySize));
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    // A fresh number for each request lets the parser tell this answer from what an earlier dump
    // left behind.
    request.header.nlmsg_seq = ++m_sequence;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(m_socket, &request, request.header.nlmsg_len, 0, reinterpret_cast<const sockaddr*>(&kernel),
            sizeof kernel)
        < 0) {
        closeSocket();
        return false;
    }

    for (;;) {
        // Set up anew for each datagram, since recvmsg() writes the sender, its length and the
        // flags back.
        sockaddr_nl from {};
        iovec io {m_receive.data(), m_receive.size()};
        msghdr message {};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        const ssize_t received = ::recvmsg(m_socket, &message, 0);
        if (received < 0 && errno == EINTR)
            continue;
        // A closed connection, an error or the timeout ends the dump, and so does a datagram that
        // lost its tail because the buffer was too small.
        if (received <= 0 || (message.msg_flags & MSG_TRUNC)) {
            closeSocket(); // the rest of this dump would be read by the next one
            return false;
        }
        if (from.nl_pid != 0)
            continue; // only the kernel answers
        const auto status = parse(std::span(m_receive).first(static_cast<std::size_t>(received)), m_sequence);
        if (status == DumpStatus::done)
            return true;
        if (status == DumpStatus::failed) {
            closeSocket();
            return false;
        }
    }
}

const std::vector<LinuxLinkTable::Link>* LinuxLinkTable::links()
{
    readAnnouncements();
    return linksAsAnnounced();
}

const std::vector<LinuxLinkTable::Address>* LinuxLinkTable::addresses()
{
    readAnnouncements();
    return addressesAsAnnounced();
}

std::pair<const std::vector<LinuxLinkTable::Link>*, const std::vector<LinuxLinkTable::Address>*>
LinuxLinkTable::linksAndAddresses()
{
    // A change announced between the two dumps is read at the next look.
    readAnnouncements();
    // Both lists are judged by the same look at the announcements. Without links the addresses are
    // not asked for, and both pointers are null.
    const auto* links = linksAsAnnounced();
    return {links, links ? addressesAsAnnounced() : nullptr};
}

const std::vector<LinuxLinkTable::Link>* LinuxLinkTable::linksAsAnnounced()
{
    // Forgotten first, so that after a failed dump recentLinks() does not offer the emptied list.
    m_linksTakenAt.reset();
    // Names, flags and hardware addresses are kept from the last dump here; only the counters are
    // new. If the counters do not match the list, the dump below replaces everything, including
    // counters already changed.
    if (!m_linksChanged && readCounters(m_links)) {
        m_linksTakenAt = std::chrono::steady_clock::now();
        return &m_links;
    }
    m_links.clear();
    m_linksChanged = true; // until a dump succeeds
    ++m_linkDumps;
    if (!dump(RTM_GETLINK, [this](std::span<const std::byte> datagram, uint32_t sequence) {
            return parseLinks(datagram, sequence, m_links);
        }))
        return nullptr;
    m_linksChanged = false;
    m_linksTakenAt = std::chrono::steady_clock::now();
    return &m_links;
}

bool LinuxLinkTable::readCounters(std::vector<Link>& links)
{
    // The descriptor stays open; reading from offset 0 makes the kernel produce the table afresh.
    if (m_counters < 0)
        m_counters = ::open("/proc/net/dev", O_RDONLY | O_CLOEXEC);
    if (m_counters < 0)
        return false;
    // A few lines a link; a machine with so many links that they do not fit is dumped instead.
    std::array<char, 16384> buffer;
    ssize_t length = -1;
    do
        length = ::pread(m_counters, buffer.data(), buffer.size(), 0);
    while (length < 0 && errno == EINTR);
    if (length <= 0 || static_cast<std::size_t>(length) == buffer.size())
        return false;
    return parseCounters(std::string_view(buffer.data(), static_cast<std::size_t>(length)), links);
}

// Updates the counters in place and returns true only if the table and `links` name the same
// links. After false some links may hold new counters and others old ones, so the list has to be
// dumped again.
bool LinuxLinkTable::parseCounters(std::string_view text, std::vector<Link>& links)
{
    // "  eth0: <received bytes> <7 more received> <sent bytes> ...", after two lines of headings.
    std::size_t found = 0;
    std::size_t lines = 0;
    while (!text.empty()) {
        // A last line without a newline runs to the end of the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (++lines <= 2)
            continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return false;
        std::string_view name = line.substr(0, colon);
        // The kernel pads short names with spaces on the left.
        name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
        std::array<uint64_t, 9> fields {};
        std::string_view rest = line.substr(colon + 1);
        // Nine numbers are enough: the first is the received bytes, the ninth the sent bytes.
        // from_chars() does not skip spaces, so they are removed before each one.
        for (uint64_t& field : fields) {
            rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
            const auto [next, error] = std::from_chars(rest.data(), rest.data() + rest.size(), field);
            if (error != std::errc())
                return false;
            rest.remove_prefix(static_cast<std::size_t>(next - rest.data()));
        }
        const auto link = std::ranges::find(links, name, &Link::name);
        if (link == links.end())
            return false; // a link the last dump did not have
        // With 5000000000 received bytes, bytes64 keeps that number and bytes32 gets 705032704,
        // which is 4294967296 less.
        link->bytes64 = {fields[0], fields[8]};
        // What the kernel's 32-bit counters hold: the low half.
        link->bytes32 = {static_cast<uint32_t>(fields[0]), static_cast<uint32_t>(fields[8])};
        ++found;
    }
    // Three known links but only two lines mean that a link has gone, so the list is out of date.
    return found == links.size();
}

const std::vector<LinuxLinkTable::Link>* LinuxLinkTable::recentLinks() const
{
    // Measured on the steady clock, so a change of the wall clock neither ages nor refreshes the
    // list.
    if (!m_linksTakenAt || std::chrono::steady_clock::now() - *m_linksTakenAt > shareAge)
        return nullptr;
    return &m_links;
}

const std::vector<LinuxLinkTable::Link>* LinuxLinkTable::sharedLinks()
{
    // A recent list is handed out without a look at the announcements, so a change within shareAge
    // shows up only at a later reading.
    if (const auto* recent = recentLinks())
        return recent;
    return links();
}

// Empties the queue of announcements and sets the two change flags. It never clears a flag; only a
// successful dump does.
void LinuxLinkTable::readAnnouncements()
{
    if (!m_watchTried) {
        // Subscribed before the first dumps, so that no change after them goes unheard.
        m_watchTried = true;
        // Non-blocking, because the loop below reads until nothing is left and must not wait for
        // the next change.
        m_watch = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        sockaddr_nl groups {};
        groups.nl_family = AF_NETLINK;
        groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        // bind() is what joins the groups. If it fails, the watch is closed and not tried again,
        // as m_watchTried stays set.
        if (m_watch >= 0 && ::bind(m_watch, reinterpret_cast<const sockaddr*>(&groups), sizeof groups) != 0)
            closeWatch();
    }
    if (m_watch < 0) {
        // With nobody to tell of changes, both lists count as changed, and each look dumps them
        // anew.
        m_linksChanged = m_addressesChanged = true;
        return;
    }
    // What changed is read from the next dump; the start of each announcement says of what.
    std::array<std::byte, 512> start;
    for (;;) {
        // A datagram longer than the buffer is cut, which does no harm here, since only the header
        // of its first message is used.
        const ssize_t received = ::recv(m_watch, start.data(), start.size(), 0);
        if (received >= static_cast<ssize_t>(sizeof(nlmsghdr))) {
            const auto type = load<nlmsghdr>(start, 0).nlmsg_type;
            const bool link = type == RTM_NEWLINK || type == RTM_DELLINK;
            const bool address = type == RTM_NEWADDR || type == RTM_DELADDR;
            // RTM_NEWADDR marks the addresses alone and RTM_DELLINK the links alone; a type that
            // is neither kind marks both.
            m_linksChanged = m_linksChanged || link || !address;
            m_addressesChanged = m_addressesChanged || address || !link;
            continue;
        }
        // ENOBUFS: announcements were dropped for want of room.
        if (received >= 0 || errno == ENOBUFS) {
            // What was lost or too short to read is unknown, so both lists are dumped again; the
            // loop goes on to empty the queue.
            m_linksChanged = m_addressesChanged = true;
            continue;
        }
        if (errno == EINTR)
            continue;
        // The queue is empty, which is the normal way out.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        // After any other error the watch is given up for good, and later looks take the branch
        // for a missing watch.
        closeWatch();
        m_linksChanged = m_addressesChanged = true;
        return;
    }
}

const std::vector<LinuxLinkTable::Address>* LinuxLinkTable::addressesAsAnnounced()
{
    // Nothing was announced since the last good dump, so the kernel is not asked at all.
    if (!m_addressesChanged)
        return &m_addresses;
    m_addresses.clear();
    ++m_addressDumps;
    // If the dump fails, m_addressesChanged is still set, so the next look tries again instead of
    // returning the partial list.
    if (!dump(RTM_GETADDR, [this](std::span<const std::byte> datagram, uint32_t sequence) {
            return parseAddresses(datagram, sequence, m_addresses);
        }))
        return nullptr;
    m_addressesChanged = false;
    return &m_addresses;
}
