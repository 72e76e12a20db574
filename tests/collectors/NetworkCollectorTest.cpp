/*
 * Drives NetworkCollector with a fake interface list, fake addresses and a hand-moved clock. A
 * sample adds up the counters of the traffic interfaces that are up and running, taken from the
 * system's record list or, if that fails, from the link entries of the address list. The change
 * since the previous sums gives the rates and the session totals, and the same sample names a
 * primary interface and a local address. A sample that had a source becomes the next baseline even
 * when its own change is rejected, so the order of samples and clock steps decides what the tests
 * see.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "FakeClock.h"
#include "FakeMibSysctl.h"
#include "FakeNetwork.h"
#include "collectors/NetworkCollector.h"

namespace {

// A link needs both flags to be counted, and an address needs both to be used.
constexpr int32_t upRunning = Sysctl::flagUp | Sysctl::flagRunning;
using Link = FakeMibSysctl::Link;

class NetworkCollectorTest : public ::testing::Test {
protected:
    // Records carry an interface index, which is turned into a name and then looked up among the
    // traffic interfaces. "lo" and "tun0" have names but are not in that set.
    NetworkCollectorTest()
    {
        network.names = {{1, "lo"}, {2, "eth0"}, {3, "wlan0"}, {4, "tun0"}};
        network.trafficInterfaces = {"eth0", "wlan0"};
    }

    // Replaces the whole list, so an interface that is not passed has disappeared for the next
    // sample.
    void setLinks(const std::vector<Link>& links) { sysctl.list = FakeMibSysctl::records(links); }

    // Sets eth0's counters and samples `seconds` after the previous sample.
    NetworkMetrics sampleAfter(double seconds, uint64_t received, uint64_t sent)
    {
        // eth0 becomes the only link, and the clock moves before sampling so that the collector
        // measures exactly `seconds`.
        setLinks({{.index = 2, .receivedBytes = received, .sentBytes = sent}});
        clock.advance(seconds);
        return collector.sample();
    }

    FakeNetwork network;
    FakeMibSysctl sysctl;
    FakeClock clock;
    NetworkCollector collector {network, sysctl, clock};
};

// The first three numbers are the input; `delta` and `rate` are the expected result, both 0 when
// the change is rejected.
struct DeltaCase {
    const char* what;
    uint64_t previous;
    uint64_t current;
    double elapsed;
    uint64_t delta;
    double rate;
};

// Both limits are exclusive: an interval must be longer than 0.05 s and a jump smaller than
// 20'000'000'000 bytes. Comparisons with NaN are false, so an interval that is not a number has to
// fail the check for being long enough; a check for being too short would let it through.
TEST(NetworkCollectorDeltaTest, AcceptsOnlyPlausibleForwardDeltasOverLongEnoughIntervals)
{
    const DeltaCase cases[] = {
        {"ordinary", 1000, 3000, 2.0, 2000, 1000.0},
        {"interval of exactly 0.05 s", 1000, 3000, 0.05, 0, 0},
        {"interval of 0.06 s", 1000, 1600, 0.06, 600, 600 / 0.06},
        {"counter went down", 3000, 1000, 1.0, 0, 0},
        {"unchanged counter", 5, 5, 1.0, 0, 0},
        {"jump just under the bound", 0, 19'999'999'999ULL, 1.0, 19'999'999'999ULL, 19'999'999'999.0},
        {"jump of the bound", 0, 20'000'000'000ULL, 1.0, 0, 0},
        {"negative interval", 1000, 3000, -1.0, 0, 0},
        {"interval not a number", 1000, 3000, std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const auto& c : cases) {
        const auto result = NetworkCollector::computeTransferDelta(
            c.previous, c.current, c.elapsed, NetworkCollector::jumpBoundBytes);
        EXPECT_EQ(result.delta, c.delta) << c.what;
        EXPECT_DOUBLE_EQ(result.bytesPerSec, c.rate) << c.what;
    }
}

TEST_F(NetworkCollectorTest, InterfaceNameShowsItsBidiControlsAsReplacementCharacters)
{
    // The raw name must be the same in both places, or the link would not be recognised as a
    // traffic interface. The replacement character appears only in the reported name.
    network.names[2] = "eth\u202E0";
    network.trafficInterfaces = {"eth\u202E0"};
    EXPECT_EQ(sampleAfter(0, 1, 1).activeInterface, QStringLiteral("eth\uFFFD0"));
}

TEST_F(NetworkCollectorTest, FirstSampleReportsNoRatesAndNoTotals)
{
    // The counters hold traffic from before the collector started, so the first reading is only a
    // baseline.
    const auto metrics = sampleAfter(0, 5'000'000'000ULL, 7'000'000);
    EXPECT_EQ(metrics.downloadBytesPerSec, 0);
    EXPECT_EQ(metrics.uploadBytesPerSec, 0);
    EXPECT_EQ(metrics.sessionDownloadedBytes, 0u);
    EXPECT_EQ(metrics.sessionUploadedBytes, 0u);
    EXPECT_EQ(metrics.activeInterface, QStringLiteral("eth0"));
    EXPECT_EQ(metrics.timestamp, clock.date);
}

TEST_F(NetworkCollectorTest, RatesAndTotalsFollowTheCounters)
{
    sampleAfter(0, 1000, 500);
    // 4000 bytes received and 1000 sent over 2 s.
    auto metrics = sampleAfter(2.0, 5000, 1500);
    EXPECT_DOUBLE_EQ(metrics.downloadBytesPerSec, 2000);
    EXPECT_DOUBLE_EQ(metrics.uploadBytesPerSec, 500);
    metrics = sampleAfter(1.0, 6000, 1600);
    // The totals add the accepted changes of both intervals: 4000 + 1000 received, 1000 + 100
    // sent.
    EXPECT_EQ(metrics.sessionDownloadedBytes, 5000u);
    EXPECT_EQ(metrics.sessionUploadedBytes, 1100u);
}

TEST_F(NetworkCollectorTest, BytesOfATooShortIntervalAreNeverCounted)
{
    sampleAfter(0, 1000, 1000);
    auto metrics = sampleAfter(0.05, 9000, 9000);
    EXPECT_EQ(metrics.downloadBytesPerSec, 0);
    EXPECT_EQ(metrics.sessionDownloadedBytes, 0u);
    // Measured from the rejected sample: 10000 - 9000 received and 9500 - 9000 sent. The 8000
    // bytes of the short interval are left out for good.
    metrics = sampleAfter(1.0, 10000, 9500);
    EXPECT_DOUBLE_EQ(metrics.downloadBytesPerSec, 1000);
    EXPECT_EQ(metrics.sessionDownloadedBytes, 1000u);
    EXPECT_EQ(metrics.sessionUploadedBytes, 500u);
}

TEST_F(NetworkCollectorTest, ACounterThatWentDownStopsOnlyItsOwnDirection)
{
    sampleAfter(0, 50'000, 1000);
    // Received fell by 40'000 and gives nothing, while sent rose from 1000 to 3000. Each direction
    // is judged on its own.
    const auto metrics = sampleAfter(1.0, 10'000, 3000);
    EXPECT_EQ(metrics.downloadBytesPerSec, 0);
    EXPECT_EQ(metrics.sessionDownloadedBytes, 0u);
    EXPECT_DOUBLE_EQ(metrics.uploadBytesPerSec, 2000);
    EXPECT_EQ(metrics.sessionUploadedBytes, 2000u);
    // Counting resumes from the lower value.
    EXPECT_DOUBLE_EQ(sampleAfter(1.0, 10'500, 3000).downloadBytesPerSec, 500);
}

TEST_F(NetworkCollectorTest, AnImplausibleJumpIsDroppedAndTheBaselineMoves)
{
    sampleAfter(0, 0, 0);
    // Exactly the bound, which is already too much. The 100 bytes sent in the same interval are
    // still counted.
    auto metrics = sampleAfter(1.0, 20'000'000'000ULL, 100);
    EXPECT_EQ(metrics.downloadBytesPerSec, 0);
    EXPECT_EQ(metrics.sessionDownloadedBytes, 0u);
    EXPECT_EQ(metrics.sessionUploadedBytes, 100u);
    // The rejected reading is now the baseline, so only the 400 bytes after it count.
    metrics = sampleAfter(1.0, 20'000'000'400ULL, 100);
    EXPECT_DOUBLE_EQ(metrics.downloadBytesPerSec, 400);
    EXPECT_EQ(metrics.sessionDownloadedBytes, 400u);
}

TEST_F(NetworkCollectorTest, AnInterfaceThatJoinsTheSumDoesNotCountItsPastTraffic)
{
    sampleAfter(0, 1000, 1000);
    // Wi-Fi comes back with the counters it kept while it was down.
    setLinks({{.index = 2, .receivedBytes = 2000, .sentBytes = 1000},
        {.index = 3, .receivedBytes = 3'000'000'000ULL, .sentBytes = 5'000'000}});
    clock.advance(1.0);
    auto metrics = collector.sample();
    // The 3'000'000'000 bytes are below the jump bound, so that check alone would let them
    // through. The collector has to notice that an interface joined, and it gives up the whole
    // interval, including the 1000 bytes eth0 really received.
    EXPECT_EQ(metrics.downloadBytesPerSec, 0);
    EXPECT_EQ(metrics.uploadBytesPerSec, 0);
    EXPECT_EQ(metrics.sessionDownloadedBytes, 0u);

    setLinks({{.index = 2, .receivedBytes = 2500, .sentBytes = 1000},
        {.index = 3, .receivedBytes = 3'000'000'500ULL, .sentBytes = 5'000'100}});
    clock.advance(1.0);
    metrics = collector.sample();
    // With the same interfaces in both samples the sums can be compared again: 500 bytes from each
    // make 1000.
    EXPECT_DOUBLE_EQ(metrics.downloadBytesPerSec, 1000);
    EXPECT_DOUBLE_EQ(metrics.uploadBytesPerSec, 100);

    // One leaving is the counter going down: only a direction that went down is lost.
    setLinks({{.index = 2, .receivedBytes = 9000, .sentBytes = 1000}});
    clock.advance(1.0);
    metrics = collector.sample();
    // The received sum falls from about 3'000'003'000 to 9000, so eth0's own 6500 bytes are lost
    // with it and the total stays where it was.
    EXPECT_EQ(metrics.downloadBytesPerSec, 0);
    EXPECT_EQ(metrics.sessionDownloadedBytes, 1000u);
}

TEST_F(NetworkCollectorTest, SumsFromAnotherSourceAreNotCompared)
{
    const uint64_t beyond32Bits = 4ULL << 32; // a jump of this size passes the bound
    network.entries = {FakeNetwork::link("eth0", upRunning, Network::LinkCounters {150, 50})};
    sampleAfter(0, beyond32Bits + 100, 0);
    // The interface list fails once: the 32-bit counters stand in, then the list is back.
    sysctl.failLength = true;
    clock.advance(1.0);
    EXPECT_EQ(collector.sample().downloadBytesPerSec, 0);
    sysctl.failLength = false;
    auto metrics = sampleAfter(1.0, beyond32Bits + 300, 60);
    EXPECT_EQ(metrics.downloadBytesPerSec, 0);
    EXPECT_EQ(metrics.sessionDownloadedBytes, 0u);
    EXPECT_EQ(metrics.sessionUploadedBytes, 0u);
    metrics = sampleAfter(1.0, beyond32Bits + 700, 60);
    EXPECT_DOUBLE_EQ(metrics.downloadBytesPerSec, 400);
    EXPECT_EQ(metrics.sessionDownloadedBytes, 400u);

    // Nor are the zero sums of a reading that had no source at all.
    sysctl.failLength = true;
    network.failAddressList = true;
    clock.advance(1.0);
    collector.sample();
    sysctl.failLength = false;
    network.failAddressList = false;
    // The total stays at 400. Taking the failed reading's zeros as a baseline would have added
    // more than 17 GB.
    EXPECT_EQ(sampleAfter(1.0, beyond32Bits + 900, 60).sessionDownloadedBytes, 400u);
}

TEST_F(NetworkCollectorTest, AnAddressedInterfaceIsPrimaryOverABusierOne)
{
    // Only wlan0 has an address. That outranks eth0's far larger byte counts when the primary is
    // chosen, but has no influence on which interfaces are summed.
    network.entries = {FakeNetwork::inet("wlan0", "192.168.1.4", upRunning)};
    setLinks({{.index = 2, .receivedBytes = 9'000'000, .sentBytes = 1'000'000},
        {.index = 3, .receivedBytes = 1000, .sentBytes = 1000}});
    collector.sample();
    setLinks({{.index = 2, .receivedBytes = 9'001'000, .sentBytes = 1'000'000},
        {.index = 3, .receivedBytes = 2000, .sentBytes = 1000}});
    clock.advance(1.0);
    const auto metrics = collector.sample();
    EXPECT_EQ(metrics.activeInterface, QStringLiteral("wlan0"));
    EXPECT_EQ(metrics.localIP, QStringLiteral("192.168.1.4"));
    EXPECT_DOUBLE_EQ(metrics.downloadBytesPerSec, 2000); // both interfaces count
}

// "--" stands for no interface or no address.
struct PrimaryCase {
    const char* what;
    std::vector<Link> links;
    std::vector<Network::AddressEntry> addresses;
    const char* primary;
    const char* localIP;
};

TEST_F(NetworkCollectorTest, PrimaryInterfaceAndLocalAddress)
{
    // An address counts first, then traffic, then list order. On one interface the last address
    // wins, but when the primary has none, the first addressed interface in the list supplies it.
    // The address may therefore belong to another interface than the reported one, as in the last
    // case, where eth0 is primary and the address is tun0's.
    const PrimaryCase cases[] = {
        {"the busier of two without addresses",
            {{.index = 2, .receivedBytes = 10}, {.index = 3, .receivedBytes = 20}}, {}, "wlan0", "--"},
        {"equal traffic keeps the list's order",
            {{.index = 3, .receivedBytes = 10}, {.index = 2, .sentBytes = 10}}, {}, "wlan0", "--"},
        {"both addressed: the busier", {{.index = 2, .receivedBytes = 10}, {.index = 3, .receivedBytes = 20}},
            {FakeNetwork::inet("eth0", "10.0.0.2", upRunning),
                FakeNetwork::inet("wlan0", "10.0.0.3", upRunning)},
            "wlan0", "10.0.0.3"},
        {"no traffic interface: any other addressed interface gives the address",
            {{.index = 4, .receivedBytes = 10}}, {FakeNetwork::inet("tun0", "10.8.0.6", upRunning)}, "--",
            "10.8.0.6"},
        {"no interface at all", {}, {}, "--", "--"},
        {"a later address of the same interface replaces the earlier", {{.index = 2}},
            {FakeNetwork::inet("eth0", "10.0.0.2", upRunning),
                FakeNetwork::inet("eth0", "10.0.0.9", upRunning)},
            "eth0", "10.0.0.9"},
        {"addresses of interfaces down, not running or loopback are ignored", {{.index = 2}},
            {FakeNetwork::inet("eth0", "10.0.0.2", Sysctl::flagUp),
                FakeNetwork::inet("tun0", "10.8.0.6", Sysctl::flagRunning),
                FakeNetwork::inet("lo", "127.0.0.1", upRunning | Sysctl::flagLoopback)},
            "eth0", "--"},
        {"the first addressed interface in list order when the primary has none", {{.index = 2}},
            {FakeNetwork::inet("tun0", "10.8.0.6", upRunning),
                FakeNetwork::inet("wlan0", "10.0.0.3", upRunning)},
            "eth0", "10.8.0.6"},
    };
    // Each case gets its own collector and fakes, so neither baselines nor addresses pass from one
    // case to the next.
    for (const auto& c : cases) {
        FakeNetwork net;
        net.names = network.names;
        net.trafficInterfaces = network.trafficInterfaces;
        net.entries = c.addresses;
        FakeMibSysctl mib;
        mib.list = FakeMibSysctl::records(c.links);
        // Without links the record list is made to fail as well, which sends the collector to the
        // address list; that is empty too.
        if (c.links.empty())
            mib.failLength = true;
        NetworkCollector fresh(net, mib, clock);
        const auto metrics = fresh.sample();
        EXPECT_EQ(metrics.activeInterface, QString::fromUtf8(c.primary)) << c.what;
        EXPECT_EQ(metrics.localIP, QString::fromUtf8(c.localIP)) << c.what;
    }
}

TEST_F(NetworkCollectorTest, ALoopbackOrInactiveLinkNeverCounts)
{
    network.trafficInterfaces.insert("lo"); // even if the system called it a traffic interface
    // Each link breaks one rule: the first is loopback, the second not running, the third not up.
    // Their counters rise by 800 below, yet nothing is reported.
    setLinks({{.flags = upRunning | Sysctl::flagLoopback, .index = 1, .receivedBytes = 100},
        {.flags = Sysctl::flagUp, .index = 2, .receivedBytes = 100},
        {.flags = Sysctl::flagRunning, .index = 3, .receivedBytes = 100}});
    collector.sample();
    setLinks({{.flags = upRunning | Sysctl::flagLoopback, .index = 1, .receivedBytes = 900},
        {.flags = Sysctl::flagUp, .index = 2, .receivedBytes = 900},
        {.flags = Sysctl::flagRunning, .index = 3, .receivedBytes = 900}});
    clock.advance(1.0);
    const auto metrics = collector.sample();
    EXPECT_EQ(metrics.downloadBytesPerSec, 0);
    EXPECT_EQ(metrics.activeInterface, QStringLiteral("--"));
}

TEST_F(NetworkCollectorTest, OnlyTrafficInterfacesAreSummed)
{
    sampleAfter(0, 0, 0);
    // tun0 appears between the two samples, but since it is no traffic interface it neither adds
    // its 5000 bytes nor counts as a joining interface, which would have voided the interval.
    setLinks({{.index = 2, .receivedBytes = 100}, {.index = 4, .receivedBytes = 5000}});
    clock.advance(1.0);
    EXPECT_DOUBLE_EQ(collector.sample().downloadBytesPerSec, 100);
}

TEST_F(NetworkCollectorTest, AnInterfaceThatVanishedBeforeItWasNamedIsSkipped)
{
    // Index 9 has no name. Skipping its record must not end the walk, because eth0 comes after it.
    setLinks({{.index = 9, .receivedBytes = 100}, {.index = 2, .receivedBytes = 10}});
    EXPECT_EQ(collector.sample().activeInterface, QStringLiteral("eth0"));
}

// `filledLength` is how many bytes the system claims to have written; nothing leaves the fake's
// setting alone.
struct WalkCase {
    const char* what;
    std::vector<Link> links;
    std::optional<std::size_t> filledLength;
    uint64_t expectedRate;
};

TEST_F(NetworkCollectorTest, TheRecordWalkStopsAndSkipsWhereTheListSays)
{
    // The counters 7 and 100 show which records were reached, as both together would give 107. A
    // record takes 160 bytes here, so a filled length of 160 holds just the first, and 160 + 150
    // cuts the second short. A length of zero has to end the walk, because stepping on by zero
    // would read the same record forever.
    const WalkCase cases[] = {
        {"a message of another type is skipped",
            {{.index = 2, .receivedBytes = 100, .type = 17}, {.index = 3, .receivedBytes = 7}}, std::nullopt,
            7},
        {"a zero length ends the walk",
            {{.index = 2, .receivedBytes = 100, .length = 0}, {.index = 3, .receivedBytes = 7}}, std::nullopt,
            0},
        {"a length beyond the list ends the walk",
            {{.index = 3, .receivedBytes = 7}, {.index = 2, .receivedBytes = 100, .length = 400}},
            std::nullopt, 7},
        {"the filled length bounds the walk",
            {{.index = 3, .receivedBytes = 7}, {.index = 2, .receivedBytes = 100}}, std::size_t {160}, 7},
        {"a record cut short by the filled length is skipped",
            {{.index = 3, .receivedBytes = 7}, {.index = 2, .receivedBytes = 100}}, std::size_t {160 + 150},
            7},
        {"a filled length beyond the buffer is bounded by it", {{.index = 3, .receivedBytes = 7}},
            std::size_t {100000}, 7},
    };
    for (const auto& c : cases) {
        FakeMibSysctl mib;
        // The baseline uses the same records with zeroed counters. Types and lengths stay as they
        // are, so both walks reach the same interfaces, and after one second the rate equals the
        // counter itself.
        std::vector<Link> zero = c.links;
        for (auto& link : zero)
            link.receivedBytes = 0;
        mib.list = FakeMibSysctl::records(zero);
        mib.filledLength = c.filledLength;
        NetworkCollector fresh(network, mib, clock);
        fresh.sample();
        mib.list = FakeMibSysctl::records(c.links);
        clock.advance(1.0);
        EXPECT_DOUBLE_EQ(fresh.sample().downloadBytesPerSec, static_cast<double>(c.expectedRate)) << c.what;
    }
}

TEST_F(NetworkCollectorTest, AFailedInterfaceListFallsBackToThe32BitLinkCounters)
{
    // The list can fail at two steps, when its length is asked for and when the buffer is filled;
    // a pointer to member selects which one this pass breaks.
    for (const auto fail : {&FakeMibSysctl::failLength, &FakeMibSysctl::failFill}) {
        FakeMibSysctl mib;
        mib.list = FakeMibSysctl::records({{.index = 2, .receivedBytes = 1}});
        mib.*fail = true;
        FakeNetwork net;
        net.trafficInterfaces = {"eth0", "wlan0"};
        // Only eth0 contributes: lo is loopback, wlan0 has no counters and docker0 is not a
        // traffic interface. The last entry supplies the address.
        net.entries
            = {FakeNetwork::link("lo", upRunning | Sysctl::flagLoopback, Network::LinkCounters {100, 100}),
                FakeNetwork::link("eth0", upRunning, Network::LinkCounters {1000, 200}),
                FakeNetwork::link("wlan0", upRunning, std::nullopt),
                FakeNetwork::link("docker0", upRunning, Network::LinkCounters {5000, 5000}),
                FakeNetwork::inet("eth0", "192.168.0.7", upRunning)};
        NetworkCollector fresh(net, mib, clock);
        fresh.sample();
        // Positions 1 and 3 are eth0 and docker0 in the list above and must follow any change of
        // its order. docker0's 4000 bytes must not reach the rate, which is 1500 - 1000.
        net.entries[1].linkCounters = Network::LinkCounters {1500, 300};
        net.entries[3].linkCounters = Network::LinkCounters {9000, 9000};
        clock.advance(1.0);
        const auto metrics = fresh.sample();
        EXPECT_EQ(metrics.activeInterface, QStringLiteral("eth0"));
        EXPECT_EQ(metrics.localIP, QStringLiteral("192.168.0.7"));
        EXPECT_DOUBLE_EQ(metrics.downloadBytesPerSec, 500);
        EXPECT_DOUBLE_EQ(metrics.uploadBytesPerSec, 100);
    }
}

TEST_F(NetworkCollectorTest, AnEmptyInterfaceListFallsBackToo)
{
    // A length of 0 is enough to switch to the address list; the buffer is never asked to be
    // filled.
    sysctl.reportedLength = 0;
    network.entries = {FakeNetwork::link("eth0", upRunning, Network::LinkCounters {1, 1})};
    EXPECT_EQ(collector.sample().activeInterface, QStringLiteral("eth0"));
    EXPECT_EQ(sysctl.fillCalls, 0);
}

TEST_F(NetworkCollectorTest, AWrapped32BitCounterGivesNoRateForThatInterval)
{
    sysctl.failLength = true;
    // Close to the top of 32 bits, so the next value, 500, has passed through zero. The 796 bytes
    // in between are not reconstructed: the counter simply went down, and only the sent direction
    // gives a rate.
    network.entries = {FakeNetwork::link("eth0", upRunning, Network::LinkCounters {4'294'967'000U, 10})};
    collector.sample();
    network.entries[0].linkCounters = Network::LinkCounters {500, 20};
    clock.advance(1.0);
    const auto metrics = collector.sample();
    EXPECT_EQ(metrics.downloadBytesPerSec, 0);
    EXPECT_DOUBLE_EQ(metrics.uploadBytesPerSec, 10);
    EXPECT_EQ(metrics.sessionDownloadedBytes, 0u);
}

TEST_F(NetworkCollectorTest, AFailedFallbackGivesZeroSumsAndNoInterface)
{
    // Neither source answers, so the sample has zero sums and placeholders instead of names.
    sysctl.failLength = true;
    network.failAddressList = true;
    const auto metrics = collector.sample();
    EXPECT_EQ(metrics.activeInterface, QStringLiteral("--"));
    EXPECT_EQ(metrics.localIP, QStringLiteral("--"));
    clock.advance(1.0);
    EXPECT_EQ(collector.sample().downloadBytesPerSec, 0);
}

TEST_F(NetworkCollectorTest, AddressTextsThatCannotBeRenderedAreSkipped)
{
    setLinks({{.index = 2}});
    network.entries = {FakeNetwork::inet("eth0", "10.0.0.1", upRunning),
        FakeNetwork::inet("eth0", "10.0.0.2", upRunning), FakeNetwork::inet("eth0", "10.0.0.3", upRunning)};
    // The three addresses are all on eth0, where the last usable one wins. An unusable text is
    // passed over and does not erase the address found before it.
    network.hostTexts["10.0.0.2"] = std::nullopt;
    // The length is given because a plain C string would end at the first zero byte. The text
    // before that byte is empty here, so the address is skipped.
    network.hostTexts["10.0.0.3"] = std::string("\0garbage", 8);
    EXPECT_EQ(collector.sample().localIP, QStringLiteral("10.0.0.1"));

    // This time there is text before the zero byte; it is used and the tail is dropped.
    network.hostTexts["10.0.0.3"] = std::string("10.0.0.3\0tail", 13);
    EXPECT_EQ(collector.sample().localIP, QStringLiteral("10.0.0.3"));
}

} // namespace
