/*
 * Repacks the link table's entries as a flat run of fixed-size interface records, for callers that
 * expect a sysctl-style answer. read() checks the request, takes the shared links, rebuilds the
 * byte list in a buffer it keeps between calls, and then reports its length or copies it out.
 */
#include "platform/linux/LinuxInterfaceList.h"

#include <algorithm>
#include <cstring>

#include "platform/Sysctl.h"

namespace {

using Record = Sysctl::InterfaceRecord;

template<typename T> void store(std::byte* at, T value)
{
    // Copying bytes works at any offset, whether or not it is aligned for T.
    std::memcpy(at, &value, sizeof value);
}

} // namespace

LinuxInterfaceList::LinuxInterfaceList(LinuxLinkTable& links)
    : m_links(links)
{
}

void LinuxInterfaceList::records(
    const std::vector<LinuxLinkTable::Link>& links, std::vector<std::byte>& records)
{
    records.clear();
    for (const auto& link : links) {
        if (link.index <= 0 || link.index > 0xffff)
            continue;
        std::optional<std::pair<uint64_t, uint64_t>> counters = link.bytes64;
        // The 64-bit counters are preferred; the 32-bit ones are merely widened, so they still
        // wrap at 4 GiB.
        if (!counters && link.bytes32)
            counters = std::pair<uint64_t, uint64_t> {link.bytes32->first, link.bytes32->second};
        if (!counters)
            continue;
        const std::size_t at = records.size();
        records.resize(at + Record::size);
        std::byte* record = records.data() + at;
        // Record bytes that no store below fills stay zero.
        std::fill_n(record, Record::size, std::byte {0});
        store(record + Record::lengthOffset, static_cast<uint16_t>(Record::size));
        store(record + Record::typeOffset, Record::interfaceInfoType);
        store(record + Record::flagsOffset, static_cast<int32_t>(link.flags));
        store(record + Record::indexOffset, static_cast<uint16_t>(link.index));
        store(record + Record::receivedBytesOffset, counters->first);
        store(record + Record::sentBytesOffset, counters->second);
    }
}

std::optional<std::size_t> LinuxInterfaceList::read(std::span<const int> mib, std::span<std::byte> buffer)
{
    if (!std::ranges::equal(mib, Sysctl::interfaceListMib))
        return std::nullopt;
    const auto* links = m_links.sharedLinks();
    if (!links)
        return std::nullopt;
    records(*links, m_records);
    if (buffer.empty())
        return m_records.size();
    // The list is rebuilt on each call, so a link that appears after the length was asked for can
    // make the buffer too small.
    if (m_records.size() > buffer.size())
        return std::nullopt;
    std::ranges::copy(m_records, buffer.begin());
    return m_records.size();
}
