#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "models/NetworkMetrics.h"
#include "platform/Clock.h"
#include "platform/Network.h"
#include "platform/Sysctl.h"

// Download and upload rates and the totals since it was created, summed over the
// interfaces that carry the machine's own traffic, with the primary interface and its
// IPv4 address. Called from one thread at a time.
class NetworkCollector {
public:
    struct TransferDelta {
        uint64_t delta = 0;
        double bytesPerSec = 0;
        bool operator==(const TransferDelta&) const = default;
    };

    // A jump this large between two readings is a counter reset, not traffic.
    static constexpr uint64_t jumpBoundBytes = 20'000'000'000ULL;

    NetworkCollector(Network& network, Sysctl& sysctl, const Clock& clock);

    NetworkMetrics sample();

    // The bytes and the rate between two counter readings `elapsedSeconds` apart; both 0
    // for an interval of 0.05 s or less, a counter that went down, or a jump of
    // `maxPlausibleJumpBytes` or more.
    static TransferDelta computeTransferDelta(
        uint64_t previous, uint64_t current, double elapsedSeconds, uint64_t maxPlausibleJumpBytes);

private:
    struct Candidate {
        std::string name;
        uint64_t traffic = 0; // received plus sent since the interface's counters started
    };
    // Where a reading's sums came from; sums of different sources do not compare.
    enum class CounterSource { interfaceList, linkCounters, none };
    struct Counters {
        uint64_t totalIn = 0;
        uint64_t totalOut = 0;
        std::string primaryInterface;
        CounterSource source = CounterSource::none;
    };
    // Interface name -> numeric IPv4 text, in the order the names were first seen.
    using AddressTable = std::vector<std::pair<std::string, QString>>;

    void readIPv4Addresses(AddressTable& table);
    Counters read64BitInterfaceCounters(const AddressTable& interfaceIPs);
    Counters readFallback32BitCounters(const AddressTable& interfaceIPs);
    static std::string selectPrimaryInterface(
        std::vector<Candidate>& activePhysical, const AddressTable& interfaceIPs);

    Network& m_network;
    Sysctl& m_sysctl;
    const Clock& m_clock;

    std::optional<double> m_lastSampleTime;
    uint64_t m_lastBytesIn = 0;
    uint64_t m_lastBytesOut = 0;
    uint64_t m_sessionIn = 0;
    uint64_t m_sessionOut = 0;
    // An interval in which the sums changed source or an interface joined them is not
    // counted: the sums then jump by that interface's (or source's) whole past traffic.
    CounterSource m_lastSource = CounterSource::none;
    std::vector<std::string> m_lastCandidates;

    // Kept between readings so that a reading allocates only what changed.
    AddressTable m_addresses;
    std::vector<Network::AddressEntry> m_entries;
    std::vector<std::byte> m_interfaceList;
    std::vector<Candidate> m_candidates;
};
