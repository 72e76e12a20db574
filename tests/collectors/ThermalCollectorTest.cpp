/*
 * Checks how one thermal sample is put together from controller keys, event-service sensors, fans,
 * the host's thermal state and the clock, each of them replaced by a fake. The fixture tests set
 * up the fakes, build a collector with collector() and look at the result of sample(), including
 * whether the event service was asked at all. The ThermalCollectorRules tests call the static
 * functions directly: the plausible range, merging and sorting, the hot average, the choice of the
 * primary temperature and the classification of names.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "FakeClock.h"
#include "FakeHidThermalApi.h"
#include "FakeHostInfo.h"
#include "FakeRegistry.h"
#include "FakeSmcUserClient.h"
#include "collectors/ThermalCollector.h"

namespace {

// Without a `name` the id doubles as the name. This matters for rules that look at the name, such
// as the "pmu tdie" group.
TemperatureSensor sensor(const char* id, SensorCategory category, double celsius, const char* source = "SMC",
    const char* name = nullptr)
{
    return {QString::fromUtf8(id), QString::fromUtf8(name ? name : id), category, celsius,
        QString::fromUtf8(source)};
}

// An empty `celsius` makes a service that has a product name but delivers no temperature event.
FakeHidThermalApi::Service hidService(const char* product, std::optional<double> celsius)
{
    return {PropertyDictionary::Value(QString::fromUtf8(product)), celsius};
}

// Keeps the order, so comparing ids also checks the sorting.
std::vector<QString> idsOf(const std::vector<TemperatureSensor>& sensors)
{
    std::vector<QString> ids;
    for (const auto& s : sensors)
        ids.push_back(s.id);
    return ids;
}

// `made` is declared last and so destroyed first, while the fakes handed to it still exist.
class ThermalCollectorTest : public ::testing::Test {
protected:
    // Each call builds a new collector with no scan or event-service client kept. Tests about
    // state across readings must hold on to the reference and call sample() on it again.
    ThermalCollector& collector()
    {
        registry.userClients["AppleSMC"] = smc.opener();
        made = std::make_unique<ThermalCollector>(registry, hid, host, clock);
        return *made;
    }

    FakeSmcUserClient smc;
    FakeHidThermalApi hid;
    FakeRegistry registry;
    FakeHostInfo host;
    FakeClock clock;
    std::unique_ptr<ThermalCollector> made;
};

// Tp01 is a CPU sensor, which is enough to skip the event service: not even its client is created,
// and the hotter 70 degrees there do not show up.
TEST_F(ThermalCollectorTest, ProcessorSensorFromTheControllerLeavesTheEventServiceAlone)
{
    smc.addUi8("FNum", 1).addFlt("F0Ac", 2400).addFlt("Tp01", 62).addFlt("TH0a", 40).addKeyCount();
    hid.services = {hidService("PMU tdie1", 70)};

    const ThermalMetrics metrics = collector().sample();

    EXPECT_EQ(hid.createCalls, 0);
    EXPECT_EQ(hid.copyServicesCalls, 0);
    EXPECT_EQ(idsOf(metrics.sensors),
        (std::vector<QString> {QStringLiteral("SMC:Tp01"), QStringLiteral("SMC:TH0a")}));
    EXPECT_EQ(metrics.primaryCelsius, 62);
    EXPECT_EQ(metrics.maxCelsius, 62);
    ASSERT_EQ(metrics.fans.size(), 1u);
    EXPECT_EQ(metrics.fans[0].name, u"主风扇");
    EXPECT_EQ(metrics.timestamp, clock.date);
}

// Tg05 and TH0a are no CPU sensors, so both sources are combined. Groups come first and
// temperature second: the SSD sensor at 44 stands before the one at 41 whatever its source, and
// the hottest sensor of all, at 66, is last because its category is `other`.
TEST_F(ThermalCollectorTest, WithoutAProcessorSensorTheEventServiceIsReadAndMerged)
{
    smc.addFlt("Tg05", 58).addFlt("TH0a", 41).addKeyCount();
    hid.services = {hidService("PMU tdie1", 66), hidService("NAND CH0 temp", 44)};

    const ThermalMetrics metrics = collector().sample();

    EXPECT_EQ(idsOf(metrics.sensors),
        (std::vector<QString> {QStringLiteral("SMC:Tg05"), QStringLiteral("HID:NAND CH0 temp"),
            QStringLiteral("SMC:TH0a"), QStringLiteral("HID:PMU tdie1")}));
    EXPECT_EQ(metrics.sensors[1].source, u"HID");
    EXPECT_EQ(metrics.sensors[1].category, SensorCategory::ssd);
    EXPECT_EQ(metrics.primaryCelsius, 66); // the "pmu tdie" group comes before the GPU
    EXPECT_EQ(metrics.maxCelsius, 66);
    EXPECT_EQ(hid.lastMatching,
        (std::map<QString, int64_t> {
            {QStringLiteral("PrimaryUsagePage"), 0xFF00}, {QStringLiteral("PrimaryUsage"), 5}}));
}

// Missing temperatures are reported as empty values, not as 0, and do not hold back the fans or
// the thermal state.
TEST_F(ThermalCollectorTest, NoSensorsAtAllStillReportsFansAndState)
{
    smc.addUi8("FNum", 2).addFlt("F0Ac", 1200).addFlt("F1Ac", 1300).addKeyCount();
    host.thermalState = 2;

    const ThermalMetrics metrics = collector().sample();

    EXPECT_TRUE(metrics.sensors.empty());
    EXPECT_FALSE(metrics.primaryCelsius);
    EXPECT_FALSE(metrics.maxCelsius);
    EXPECT_EQ(metrics.fans.size(), 2u);
    EXPECT_EQ(metrics.thermalState, ThermalHealthState::serious);
}

TEST_F(ThermalCollectorTest, ThermalStateOutsideTheScaleReadsNominal)
{
    const std::vector<std::pair<int64_t, ThermalHealthState>> cases {{0, ThermalHealthState::nominal},
        {1, ThermalHealthState::fair}, {2, ThermalHealthState::serious}, {3, ThermalHealthState::critical},
        {7, ThermalHealthState::nominal}, {-1, ThermalHealthState::nominal}};
    // One collector serves all cases, so the state must be read from the host again at each
    // sample.
    ThermalCollector& thermal = collector();
    for (const auto& [raw, state] : cases) {
        host.thermalState = raw;
        EXPECT_EQ(thermal.sample().thermalState, state) << raw;
    }
}

TEST_F(ThermalCollectorTest, WithoutTheControllerEveryReadingAsksTheEventService)
{
    hid.services = {hidService("CPU x86_pkg_temp", 55)};
    // Built by hand because collector() would register the controller.
    made = std::make_unique<ThermalCollector>(registry, hid, host, clock); // no "AppleSMC"

    const ThermalMetrics first = made->sample();
    const ThermalMetrics second = made->sample();

    EXPECT_EQ(hid.copyServicesCalls, 2);
    EXPECT_EQ(hid.createCalls, 1); // the client is kept
    EXPECT_EQ(idsOf(second.sensors), (std::vector<QString> {QStringLiteral("HID:CPU x86_pkg_temp")}));
    EXPECT_EQ(second.primaryCelsius, 55);
    EXPECT_TRUE(second.fans.empty());
}

// A failed creation gives an empty reading and is not remembered as final; the second sample
// creates the client and finds the sensor.
TEST_F(ThermalCollectorTest, AClientThatCannotBeMadeIsTriedAgainNextReading)
{
    hid.services = {hidService("CPU die", 50)};
    hid.failCreates = 1;
    ThermalCollector& thermal = collector();

    EXPECT_TRUE(thermal.sample().sensors.empty());
    EXPECT_EQ(thermal.sample().sensors.size(), 1u);
    EXPECT_EQ(hid.createCalls, 2);
}

// One missing function is enough to turn the whole event service off before any list is copied,
// even if it would be needed only at the last step.
TEST_F(ThermalCollectorTest, AnyMissingFunctionSwitchesOffOnlyTheEventService)
{
    using F = HidThermalApi::Function;
    for (F missing :
        {F::createClient, F::setMatching, F::copyServices, F::copyProperty, F::copyEvent, F::getFloatValue}) {
        smc = FakeSmcUserClient();
        // TH0a is deliberately not a CPU sensor. With one, the event service would be skipped
        // anyway and the test would prove nothing.
        smc.addUi8("FNum", 1).addFlt("F0Ac", 1500).addFlt("TH0a", 40).addKeyCount();
        hid = FakeHidThermalApi();
        hid.services = {hidService("CPU die", 50)};
        hid.missing = {missing};

        const ThermalMetrics metrics = collector().sample();

        EXPECT_EQ(idsOf(metrics.sensors), (std::vector<QString> {QStringLiteral("SMC:TH0a")}))
            << static_cast<int>(missing);
        EXPECT_EQ(metrics.fans.size(), 1u);
        EXPECT_EQ(hid.copyServicesCalls, 0);
    }
}

// A service without a usable text name is named after its position in the list, counting from 0
// and including null entries, hence "HID Sensor 3" and "HID Sensor 4". The two "PMU tdie3" entries
// share an id and merge to the hotter 60. Entries without an event, at 150 or with NaN are
// dropped. The rest share one category, so they sort by temperature: 60, 42, 41.
TEST_F(ThermalCollectorTest, EventServiceEntriesAreNamedSkippedAndMergedByProduct)
{
    hid.services = {
        hidService("PMU tdie3", 50),
        std::nullopt, // a null entry
        hidService("PMU tdie3", 60),
        FakeHidThermalApi::Service {
            PropertyDictionary::Value(PropertyNumber::fromInt(7)), 41.0}, // not a text
        FakeHidThermalApi::Service {std::nullopt, 42.0},
        hidService("gas gauge battery", std::nullopt), // no event
        hidService("SOC MTR Temp Sensor0", 150),
        hidService("SOC MTR Temp Sensor1", std::numeric_limits<double>::quiet_NaN()),
    };
    const ThermalMetrics metrics = collector().sample();

    ASSERT_EQ(metrics.sensors.size(), 3u);
    EXPECT_EQ(metrics.sensors[0],
        (TemperatureSensor {QStringLiteral("HID:PMU tdie3"), QStringLiteral("PMU tdie3"),
            SensorCategory::other, 60, QStringLiteral("HID")}));
    EXPECT_EQ(metrics.sensors[1].id, u"HID:HID Sensor 4");
    EXPECT_EQ(metrics.sensors[2].id, u"HID:HID Sensor 3");
}

// U+202E would reverse the text shown after it. It is replaced by a visible U+FFFD rather than
// removed, and the name is still classified by the word "CPU".
TEST_F(ThermalCollectorTest, EventServiceNamesShowTheirBidiControlsAsReplacementCharacters)
{
    hid.services = {hidService("\u202Eemat CPU", 50)};
    const ThermalMetrics metrics = collector().sample();
    ASSERT_EQ(metrics.sensors.size(), 1u);
    EXPECT_EQ(metrics.sensors[0].name, QStringLiteral("\uFFFDemat CPU"));
    EXPECT_EQ(metrics.sensors[0].category, SensorCategory::cpu);
}

TEST_F(ThermalCollectorTest, AServiceListThatCannotBeHadGivesNothing)
{
    hid.services = {hidService("CPU die", 50)};
    hid.servicesFail = true;

    EXPECT_TRUE(collector().sample().sensors.empty());
}

// NaN fails every ordered comparison, so a test for "below 5 or above 130" would let it pass; the
// check must ask whether the value lies inside the range.
TEST(ThermalCollectorRules, PlausibleTemperaturesIncludeBothEnds)
{
    for (double celsius : {5.0, 42.0, 130.0})
        EXPECT_TRUE(ThermalCollector::isPlausibleTemperature(celsius)) << celsius;
    for (double celsius : {4.9, 130.1, -20.0, std::numeric_limits<double>::quiet_NaN(),
             std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(ThermalCollector::isPlausibleTemperature(celsius)) << celsius;
}

// Implausible sensors must go before ids are merged. In the other order the 200 would beat the 60
// as the hotter "HID:x" and then be dropped itself, losing the sensor altogether.
TEST(ThermalCollectorRules, MergeDropsImplausibleSensorsAndKeepsTheHotterOfOneId)
{
    const std::vector<TemperatureSensor> smcSensors {sensor("SMC:TC0P", SensorCategory::cpu, 4.9),
        sensor("SMC:TC1P", SensorCategory::cpu, 5), sensor("SMC:TC2P", SensorCategory::cpu, 130),
        sensor("SMC:TC3P", SensorCategory::cpu, 130.1),
        sensor("SMC:TC4P", SensorCategory::cpu, std::numeric_limits<double>::quiet_NaN())};
    const std::vector<TemperatureSensor> hidSensors {sensor("HID:x", SensorCategory::other, 50, "HID"),
        sensor("HID:x", SensorCategory::other, 60, "HID"),
        sensor("HID:y", SensorCategory::ambient, 30, "HID", "first"),
        sensor("HID:y", SensorCategory::ambient, 30, "HID", "second"),
        sensor("HID:x", SensorCategory::other, 200, "HID")};

    // The event-service sensors are the first argument and the controller's the second; both have
    // the same type, so the compiler won't notice a swap.
    const auto merged = ThermalCollector::mergeAndFilterSensors(hidSensors, smcSensors);

    EXPECT_EQ(idsOf(merged),
        (std::vector<QString> {QStringLiteral("SMC:TC2P"), QStringLiteral("SMC:TC1P"),
            QStringLiteral("HID:y"), QStringLiteral("HID:x")}));
    EXPECT_EQ(merged[2].name, u"first"); // a tie keeps the one already there
    EXPECT_EQ(merged[3].celsius, 60);
}

// The GPU at 80 stays behind both CPU sensors because the group outranks the temperature. TH0b
// comes before TH0a in the input, so only the comparison of ids can put the equal pair in the
// expected order.
TEST(ThermalCollectorRules, MergeOrdersByGroupThenHotterThenId)
{
    const std::vector<TemperatureSensor> smcSensors {sensor("SMC:TG0P", SensorCategory::gpu, 80),
        sensor("SMC:TH0b", SensorCategory::ssd, 40), sensor("SMC:TC0P", SensorCategory::cpu, 55),
        sensor("SMC:TH0a", SensorCategory::ssd, 40), sensor("SMC:Tp01", SensorCategory::cpu, 60)};

    const auto merged = ThermalCollector::mergeAndFilterSensors({}, smcSensors);

    EXPECT_EQ(idsOf(merged),
        (std::vector<QString> {QStringLiteral("SMC:Tp01"), QStringLiteral("SMC:TC0P"),
            QStringLiteral("SMC:TG0P"), QStringLiteral("SMC:TH0a"), QStringLiteral("SMC:TH0b")}));
}

// The quarter is rounded up: five values use two, (90 + 80) / 2 = 85, and a single value uses
// itself. Eight values also use two, (80 + 70) / 2 = 75. The input need not be sorted, and an
// empty list gives 0 instead of dividing by zero.
TEST(ThermalCollectorRules, HotCoreAverageTakesTheHottestQuarter)
{
    const std::vector<std::pair<std::vector<double>, double>> cases {
        {{50, 70, 60, 80, 90}, 85},
        {{42}, 42},
        {{10, 20, 30, 40, 50, 60, 70, 80}, 75},
        {{30, 40, 50, 60}, 60},
        {{}, 0},
    };
    for (const auto& [values, expected] : cases)
        EXPECT_DOUBLE_EQ(ThermalCollector::hotCoreAverage(values), expected) << values.size();
}

// A later group is not looked at once an earlier one has sensors, even if it is hotter. Controller
// CPU sensors at 60 and 70 give 70 despite 90 from the event service, and an event-service CPU at
// 50 wins over a GPU at 80. "PMU tdie1" comes before the GPU through its name, since its category
// is only `other`.
TEST(ThermalCollectorRules, PrimaryTemperatureTakesTheFirstGroupThatHasSensors)
{
    using S = std::vector<TemperatureSensor>;
    const std::vector<std::pair<S, std::optional<double>>> cases {
        {{sensor("SMC:TC0P", SensorCategory::cpu, 60), sensor("SMC:TC1P", SensorCategory::cpu, 70),
             sensor("HID:cpu", SensorCategory::cpu, 90, "HID")},
            70},
        {{sensor("HID:a", SensorCategory::cpu, 50, "HID"), sensor("SMC:Tg05", SensorCategory::gpu, 80)}, 50},
        {{sensor("HID:PMU tdie1", SensorCategory::other, 48, "HID", "PMU tdie1"),
             sensor("SMC:Tg05", SensorCategory::gpu, 60)},
            48},
        {{sensor("SMC:Tg05", SensorCategory::gpu, 60), sensor("SMC:TH0a", SensorCategory::ssd, 70)}, 60},
        {{sensor("SMC:TA0P", SensorCategory::ambient, 30), sensor("SMC:TA1P", SensorCategory::ambient, 35)},
            35},
        {{}, std::nullopt},
    };
    // An empty list must give no value, so the 0 that hotCoreAverage() returns for no input must
    // not come out as a temperature.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ThermalCollector::computePrimaryTemperature(cases[i].first), cases[i].second)
            << "case " << i;
}

// Words match inside longer ones and regardless of case, as "chair" and "SKIN" show. Order decides
// when several match: "ssd gpu" is a GPU, and "PMU tdie1" is `other` although "tdie4" alone is a
// CPU, so the PMU test has to come before the one for "tdie".
TEST(ThermalCollectorRules, EventServiceNamesAreClassifiedByTheFirstMatchingWords)
{
    const std::vector<std::pair<const char*, SensorCategory>> cases {
        {"GPU MTR Temp Sensor1", SensorCategory::gpu},
        {"ssd gpu", SensorCategory::gpu},
        {"NAND CH0 temp", SensorCategory::ssd},
        {"nvme0", SensorCategory::ssd},
        {"gas gauge battery", SensorCategory::battery},
        {"PMU tdie1", SensorCategory::other},
        {"PMU TDEV2", SensorCategory::other},
        {"pmu tcal", SensorCategory::other},
        {"SOC MTR Temp Sensor0", SensorCategory::cpu},
        {"pACC MTR Temp Sensor3", SensorCategory::cpu},
        {"eACC MTR Temp Sensor0", SensorCategory::cpu},
        {"tdie4", SensorCategory::cpu},
        {"CPU x86_pkg_temp", SensorCategory::cpu},
        {"Ambient acpitz", SensorCategory::ambient},
        {"Airport Proximity", SensorCategory::ambient},
        {"chair", SensorCategory::ambient},
        {"palm rest", SensorCategory::ambient},
        {"SKIN", SensorCategory::ambient},
        {"HID Sensor 3", SensorCategory::other},
        {"", SensorCategory::other},
    };
    for (const auto& [name, category] : cases)
        EXPECT_EQ(ThermalCollector::classifyHIDName(QString::fromUtf8(name)), category) << name;
}

} // namespace
