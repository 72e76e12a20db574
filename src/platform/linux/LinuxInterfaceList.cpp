#include "platform/linux/LinuxInterfaceList.h"

#include "platform/Sysctl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Record = Sysctl::InterfaceRecord;

// How long the records of a length query stay good for the fill call that follows.
constexpr auto handOverWindow = std::chrono::seconds(1);
// Dump datagrams are at most 32 KiB; twice that leaves room for any kernel.
constexpr std::size_t receiveSize = 64 * 1024;

template<typename T> T load(std::span<const std::byte> bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

template<typename T> void store(std::byte* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

constexpr std::size_t align4(std::size_t n)
{
    return (n + 3) & ~std::size_t {3};
}

void appendLink(std::span<const std::byte> message, std::vector<std::byte>& records)
{
    constexpr std::size_t header = align4(sizeof(nlmsghdr));
    if (message.size() < header + sizeof(ifinfomsg))
        return;
    const auto info = load<ifinfomsg>(message, header);
    // The record carries a 16-bit index; a link beyond it cannot be named correctly.
    if (info.ifi_index <= 0 || info.ifi_index > 0xffff)
        return;

    std::optional<std::pair<uint64_t, uint64_t>> bytes64;
    std::optional<std::pair<uint64_t, uint64_t>> bytes32;
    std::size_t offset = header + align4(sizeof(ifinfomsg));
    while (offset + sizeof(rtattr) <= message.size()) {
        const auto attribute = load<rtattr>(message, offset);
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > message.size() - offset)
            break;
        const auto payload = message.subspan(offset + align4(sizeof(rtattr)),
            attribute.rta_len - std::min<std::size_t>(attribute.rta_len, align4(sizeof(rtattr))));
        if (attribute.rta_type == IFLA_STATS64
            && payload.size() >= offsetof(rtnl_link_stats64, tx_bytes) + 8) {
            bytes64 = {load<uint64_t>(payload, offsetof(rtnl_link_stats64, rx_bytes)),
                load<uint64_t>(payload, offsetof(rtnl_link_stats64, tx_bytes))};
        } else if (attribute.rta_type == IFLA_STATS
            && payload.size() >= offsetof(rtnl_link_stats, tx_bytes) + 4) {
            bytes32 = {load<uint32_t>(payload, offsetof(rtnl_link_stats, rx_bytes)),
                load<uint32_t>(payload, offsetof(rtnl_link_stats, tx_bytes))};
        }
        offset += align4(attribute.rta_len);
    }
    const auto counters = bytes64 ? bytes64 : bytes32;
    if (!counters)
        return; // a link without statistics has no counters to report

    const std::size_t at = records.size();
    records.resize(at + Record::size);
    std::byte* record = records.data() + at;
    std::fill_n(record, Record::size, std::byte {0});
    store(record + Record::lengthOffset, static_cast<uint16_t>(Record::size));
    store(record + Record::typeOffset, Record::interfaceInfoType);
    store(record + Record::flagsOffset, static_cast<int32_t>(info.ifi_flags));
    store(record + Record::indexOffset, static_cast<uint16_t>(info.ifi_index));
    store(record + Record::receivedBytesOffset, counters->first);
    store(record + Record::sentBytesOffset, counters->second);
}

} // namespace

LinuxInterfaceList::~LinuxInterfaceList()
{
    closeSocket();
}

void LinuxInterfaceList::closeSocket()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

LinuxInterfaceList::DumpStatus LinuxInterfaceList::appendRecords(
    std::span<const std::byte> datagram, uint32_t sequence, std::vector<std::byte>& records)
{
    std::size_t offset = 0;
    while (offset + sizeof(nlmsghdr) <= datagram.size()) {
        const auto header = load<nlmsghdr>(datagram, offset);
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > datagram.size() - offset)
            return DumpStatus::failed;
        const auto message = datagram.subspan(offset, header.nlmsg_len);
        offset += std::min(align4(header.nlmsg_len), datagram.size() - offset);
        if (header.nlmsg_seq != sequence)
            continue; // left over from an earlier dump
        if (header.nlmsg_type == NLMSG_DONE)
            return DumpStatus::done;
        if (header.nlmsg_type == NLMSG_ERROR)
            return DumpStatus::failed;
        if (header.nlmsg_type == RTM_NEWLINK)
            appendLink(message, records);
    }
    return DumpStatus::more;
}

bool LinuxInterfaceList::dump()
{
    if (m_socket < 0) {
        m_socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (m_socket < 0)
            return false;
        // The kernel answers a dump at once; the timeout only keeps a broken socket from hanging a reading.
        const timeval timeout {1, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        m_receive.resize(receiveSize);
    }

    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request {};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = ++m_sequence;
    request.info.ifi_family = AF_UNSPEC;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(
            m_socket, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel)
        < 0) {
        closeSocket();
        return false;
    }

    m_records.clear();
    for (;;) {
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
        if (received <= 0 || (message.msg_flags & MSG_TRUNC)) {
            closeSocket(); // the rest of this dump would be read by the next one
            return false;
        }
        if (from.nl_pid != 0)
            continue; // only the kernel answers
        const auto status = appendRecords(
            std::span(m_receive).first(static_cast<std::size_t>(received)), m_sequence, m_records);
        if (status == DumpStatus::done)
            return true;
        if (status == DumpStatus::failed) {
            closeSocket();
            return false;
        }
    }
}

std::optional<std::size_t> LinuxInterfaceList::read(std::span<const int> mib, std::span<std::byte> buffer)
{
    if (!std::ranges::equal(mib, Sysctl::interfaceListMib))
        return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    if (buffer.empty()) {
        m_lengthAskedAt.reset();
        if (!dump())
            return std::nullopt;
        m_lengthAskedAt = now;
        return m_records.size();
    }
    const bool handOver = m_lengthAskedAt && now - *m_lengthAskedAt < handOverWindow;
    m_lengthAskedAt.reset();
    if (!handOver && !dump())
        return std::nullopt;
    if (m_records.size() > buffer.size())
        return std::nullopt;
    std::ranges::copy(m_records, buffer.begin());
    return m_records.size();
}
