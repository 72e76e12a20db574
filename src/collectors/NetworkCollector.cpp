/*
 * Derives transfer rates and session totals from cumulative interface counters, and picks the
 * interface and address to display. sample() reads the IPv4 addresses first because the choice of
 * interface depends on them, then the counters from the interface list, or from the link entries
 * when that list cannot be read. Both readers leave their interfaces in m_candidates, which
 * sample() checks against the names of the previous reading before it trusts a difference. The
 * entry, list and candidate buffers are reused, so calls must not overlap.
 */
#include "collectors/NetworkCollector.h"

#include <algorithm>
#include <cstring>

#include "models/DisplayName.h"
#include "platform/PlatformNames.h"

namespace {

using Record = Sysctl::InterfaceRecord;

// The part of a record that must lie inside the list for its length and type to be read.
constexpr std::size_t recordHeaderSize = 112;

// One comparison checks three flags: up and running must be set, and loopback must be clear.
bool isUpRunningNotLoopback(int32_t flags)
{
    constexpr int32_t mask = Sysctl::flagUp | Sysctl::flagLoopback | Sysctl::flagRunning;
    return (flags & mask) == (Sysctl::flagUp | Sysctl::flagRunning);
}

// Copies the bytes because an offset into the list need not be aligned for T. The caller must have
// checked that the value lies inside the buffer.
template<typename T> T load(const std::vector<std::byte>& bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Text from the system ends at its first zero byte.
std::string_view untilZero(const std::string& text)
{
    // The view points into the given string and is valid only as long as that string is.
    return std::string_view(text.c_str());
}

// Null when the name has no address. The pointer refers into the table and does not survive a
// change to it.
const QString* findAddress(const std::vector<std::pair<std::string, QString>>& table, std::string_view name)
{
    const auto it = std::ranges::find(table, name, &std::pair<std::string, QString>::first);
    return it == table.end() ? nullptr : &it->second;
}

} // namespace

NetworkCollector::NetworkCollector(Network& network, Sysctl& sysctl, const Clock& clock)
    : m_network(network)
    , m_sysctl(sysctl)
    , m_clock(clock)
{
}

// Going from 1,000,000 to 3,000,000 bytes in 2 seconds gives a delta of 2,000,000 and a rate of
// 1,000,000 per second. A rejected interval returns an empty result.
NetworkCollector::TransferDelta NetworkCollector::computeTransferDelta(
    uint64_t previous, uint64_t current, double elapsedSeconds, uint64_t maxPlausibleJumpBytes)
{
    // The test for a falling counter must come before the subtraction, which would otherwise wrap.
    // The negated comparison also rejects a NaN interval.
    if (!(elapsedSeconds > 0.05) || current < previous || current - previous >= maxPlausibleJumpBytes)
        return {};
    const uint64_t delta = current - previous;
    return {.delta = delta, .bytesPerSec = static_cast<double>(delta) / elapsedSeconds};
}

void NetworkCollector::readIPv4Addresses(AddressTable& table)
{
    // Cleared first, so a failed read leaves no addresses from the previous call.
    table.clear();
    if (!m_network.interfaceAddresses(m_entries))
        return;
    for (const Network::AddressEntry& entry : m_entries) {
        if (!isUpRunningNotLoopback(entry.flags) || entry.name.empty() || !entry.hasAddress
            || entry.family != Network::Family::inet)
            continue;
        const auto host = m_network.numericHost(entry.address, entry.addressLength);
        if (!host)
            continue;
        const std::string_view bytes = untilZero(*host);
        if (bytes.empty())
            continue;
        QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        // A later address of the same interface replaces the earlier one but keeps its place, so
        // the table stays in order of first appearance.
        const auto known = std::ranges::find(table, entry.name, &std::pair<std::string, QString>::first);
        if (known != table.end())
            known->second = std::move(text);
        else
            table.emplace_back(entry.name, std::move(text));
    }
}

NetworkCollector::Counters NetworkCollector::read64BitInterfaceCounters(const AddressTable& interfaceIPs)
{
    // The first call only asks how much room the list needs; the second one fills it.
    const auto length = m_sysctl.byMib(Sysctl::interfaceListMib, {});
    if (!length || *length < 1)
        return readFallback32BitCounters(interfaceIPs);
    m_interfaceList.assign(*length, std::byte {0});
    const auto filled = m_sysctl.byMib(Sysctl::interfaceListMib, m_interfaceList);
    if (!filled)
        return readFallback32BitCounters(interfaceIPs);

    // The list can change between the two calls, so only bytes that were both reported and
    // allocated are parsed.
    const std::size_t end = std::min(*filled, m_interfaceList.size());
    Counters counters;
    m_candidates.clear();
    std::size_t offset = 0;
    while (offset + recordHeaderSize <= end) {
        const auto messageLength = load<uint16_t>(m_interfaceList, offset + Record::lengthOffset);
        // Each record gives the distance to the next. A length of zero would loop forever, and one
        // beyond the end would lead outside the list, so either stops the walk with the sums
        // gathered so far.
        if (messageLength == 0 || offset + messageLength > end)
            break;
        // The order matters: the type is covered by the header check, but the full record size
        // must be confirmed before the flags and counters are read.
        if (load<uint8_t>(m_interfaceList, offset + Record::typeOffset) == Record::interfaceInfoType
            && offset + Record::size <= end
            && isUpRunningNotLoopback(load<int32_t>(m_interfaceList, offset + Record::flagsOffset))) {
            const auto name
                = m_network.indexToName(load<uint16_t>(m_interfaceList, offset + Record::indexOffset));
            if (name && !untilZero(*name).empty() && m_network.isTrafficInterface(untilZero(*name))) {
                const auto received = load<uint64_t>(m_interfaceList, offset + Record::receivedBytesOffset);
                const auto sent = load<uint64_t>(m_interfaceList, offset + Record::sentBytesOffset);
                counters.totalIn += received;
                counters.totalOut += sent;
                // The name is copied because the view refers to a string that ends with this pass.
                m_candidates.push_back(
                    Candidate {.name = std::string(untilZero(*name)), .traffic = received + sent});
            }
        }
        offset += messageLength;
    }
    counters.primaryInterface = selectPrimaryInterface(m_candidates, interfaceIPs);
    counters.source = CounterSource::interfaceList;
    return counters;
}

NetworkCollector::Counters NetworkCollector::readFallback32BitCounters(const AddressTable& interfaceIPs)
{
    Counters counters;
    // Cleared before the early return, so the interfaces of an earlier reading are not taken for
    // current ones.
    m_candidates.clear();
    if (!m_network.interfaceAddresses(m_entries) || m_entries.empty()) {
        counters.primaryInterface = PlatformNames::interface().toStdString();
        return counters;
    }
    for (const Network::AddressEntry& entry : m_entries) {
        // Only link entries with counters are summed. An interface's address entries are passed
        // over, so its bytes are not added again for them.
        if (!isUpRunningNotLoopback(entry.flags) || entry.name.empty() || !entry.hasAddress
            || entry.family != Network::Family::link || !entry.linkCounters
            || !m_network.isTrafficInterface(entry.name))
            continue;
        const uint64_t received = entry.linkCounters->receivedBytes;
        const uint64_t sent = entry.linkCounters->sentBytes;
        counters.totalIn += received;
        counters.totalOut += sent;
        m_candidates.push_back(Candidate {.name = entry.name, .traffic = received + sent});
    }
    counters.primaryInterface = selectPrimaryInterface(m_candidates, interfaceIPs);
    counters.source = CounterSource::linkCounters;
    return counters;
}

// Sorts the caller's list in place. An interface with an address and 5 MB of traffic comes before
// one without an address and 9 MB.
std::string NetworkCollector::selectPrimaryInterface(
    std::vector<Candidate>& activePhysical, const AddressTable& interfaceIPs)
{
    // Addressed interfaces first, then the busier; ties keep the list's order.
    std::ranges::stable_sort(activePhysical, [&interfaceIPs](const Candidate& a, const Candidate& b) {
        const bool aHasAddress = findAddress(interfaceIPs, a.name) != nullptr;
        const bool bHasAddress = findAddress(interfaceIPs, b.name) != nullptr;
        if (aHasAddress != bHasAddress)
            return aHasAddress;
        return a.traffic > b.traffic;
    });
    if (activePhysical.empty())
        return PlatformNames::interface().toStdString();
    return activePhysical.front().name;
}

NetworkMetrics NetworkCollector::sample()
{
    readIPv4Addresses(m_addresses);
    const Counters counters = read64BitInterfaceCounters(m_addresses);

    QString localIP = QStringLiteral("--");
    // Prefers the chosen interface's own address, then the first one in the table; the dashes
    // remain when there is none.
    if (const QString* address = findAddress(m_addresses, counters.primaryInterface))
        localIP = *address;
    else if (!m_addresses.empty())
        localIP = m_addresses.front().second;

    const double now = m_clock.absoluteSeconds();
    double download = 0;
    double upload = 0;
    // An interface that was absent last time would bring its whole past count into the total and
    // look like sudden traffic. Totals from different sources are not compared either. An
    // interface that has gone does not block the comparison, since a falling total is rejected
    // later.
    const bool comparable = counters.source == m_lastSource
        && std::ranges::all_of(m_candidates, [this](const Candidate& candidate) {
               return std::ranges::find(m_lastCandidates, candidate.name) != m_lastCandidates.end();
           });
    if (m_lastSampleTime && comparable) {
        const double elapsed = now - *m_lastSampleTime;
        // The directions are judged separately, so a rejected download still lets the upload
        // count.
        const auto in = computeTransferDelta(m_lastBytesIn, counters.totalIn, elapsed, jumpBoundBytes);
        const auto out = computeTransferDelta(m_lastBytesOut, counters.totalOut, elapsed, jumpBoundBytes);
        download = in.bytesPerSec;
        upload = out.bytesPerSec;
        m_sessionIn += in.delta;
        m_sessionOut += out.delta;
    }
    // The baseline moves also when a delta was rejected: that interval is never counted.
    m_lastSampleTime = now;
    m_lastBytesIn = counters.totalIn;
    m_lastBytesOut = counters.totalOut;
    m_lastSource = counters.source;
    // The resize must come first, because the transform writes over existing elements and does not
    // add any.
    m_lastCandidates.resize(m_candidates.size());
    std::ranges::transform(m_candidates, m_lastCandidates.begin(), &Candidate::name);

    return NetworkMetrics {.timestamp = m_clock.now(),
        .activeInterface = DisplayName::from(QString::fromUtf8(
            counters.primaryInterface.data(), static_cast<qsizetype>(counters.primaryInterface.size()))),
        .localIP = localIP,
        .downloadBytesPerSec = download,
        .uploadBytesPerSec = upload,
        .sessionDownloadedBytes = m_sessionIn,
        .sessionUploadedBytes = m_sessionOut};
}
