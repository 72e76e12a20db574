/*
 * Feeds hand-built power-source and smart-battery properties to BatteryCollector and checks the
 * readings it makes of them. Two tables drive the static steps without any fakes: one parses a
 * single power-source description, the other merges a parsed reading with the smart battery's
 * properties. The fixture tests then run sample() over fake sources, a fake registry and a fake
 * clock, so that the choice of battery and the handling of failed lookups are covered as well. The
 * small builders at the top keep each table row down to the keys that matter for it, and the row's
 * name is put into the trace when a check fails.
 */
#include <gtest/gtest.h>

#include "FakeClock.h"
#include "FakePowerSources.h"
#include "FakeRegistry.h"
#include "collectors/BatteryCollector.h"

namespace {

// Wraps an integer as a property number. Tables use it for whole values, and also to put a number
// where the collector wants text or a Boolean, which must then count as absent.
PropertyNumber n(int64_t v)
{
    return PropertyNumber::fromInt(v);
}
// Wraps a floating-point value, which is needed for input an integer can't express, such as the
// NaN capacity that must read as charge 0.
PropertyNumber d(double v)
{
    return PropertyNumber::fromDouble(v);
}
// How the system stores a signed current: the bit pattern in an unsigned number.
PropertyNumber bits(int64_t v)
{
    // The cast wraps modulo 2^64: -1500 becomes 18446744073709550116, and the collector has to
    // turn that back into a negative current.
    return PropertyNumber::fromUInt(static_cast<uint64_t>(v));
}

// The smallest description that is accepted as a battery. Each call returns a new dictionary, so
// rows can chain further keys onto it without affecting one another.
PropertyDictionary internalBattery()
{
    return PropertyDictionary().set(QStringLiteral("Type"), "InternalBattery");
}

// A fixed time handed to mergeMetrics and expected back unchanged, which lets the merge tests
// compare whole BatteryMetrics values, timestamp included.
const Timestamp when = Timestamp(std::chrono::seconds(1'700'000'000));

using Reading = BatteryCollector::PowerSourceReading;

struct SourceCase {
    const char* name;
    PropertyDictionary description;
    // Empty when the description must be rejected as no internal battery, which differs from a
    // Reading of all zeros for a battery that reports nothing but its type.
    std::optional<Reading> expected;
};

TEST(BatteryCollectorTest, ReadsOnePowerSourceDescription)
{
    // Charge is current over maximum times 100, so 2900 of 5800 gives 50; with the maximum missing
    // or zero the current value itself is the percentage, held to 0...100, so 130 gives 100 and
    // -20 gives 0. Minutes come from "Time to Full Charge" while charging (42, not 300) and from
    // "Time to Empty" otherwise, and count from 1 to 5999: -1, 0 and 6000 give none. A charging
    // flag stored as the number 1 is no Boolean, so that row is read as discharging and takes its
    // 90 minutes from "Time to Empty".
    const SourceCase cases[] = {
        {"another type is no internal battery",
            PropertyDictionary()
                .set(QStringLiteral("Type"), "UPS")
                .set(QStringLiteral("Current Capacity"), n(50)),
            std::nullopt},
        {"a type of another kind is absent", PropertyDictionary().set(QStringLiteral("Type"), n(1)),
            std::nullopt},
        {"no keys but the type", internalBattery(), Reading {0, false, false, std::nullopt}},
        {"57 of 100",
            internalBattery()
                .set(QStringLiteral("Current Capacity"), n(57))
                .set(QStringLiteral("Max Capacity"), n(100)),
            Reading {57, false, false, std::nullopt}},
        {"2900 of 5800",
            internalBattery()
                .set(QStringLiteral("Current Capacity"), n(2900))
                .set(QStringLiteral("Max Capacity"), n(5800)),
            Reading {50, false, false, std::nullopt}},
        {"130 without a maximum", internalBattery().set(QStringLiteral("Current Capacity"), n(130)),
            Reading {100, false, false, std::nullopt}},
        // A zero maximum leaves the current value as the percentage, held to 0...100.
        {"130 of 0",
            internalBattery()
                .set(QStringLiteral("Current Capacity"), n(130))
                .set(QStringLiteral("Max Capacity"), n(0)),
            Reading {100, false, false, std::nullopt}},
        {"-5 of 0",
            internalBattery()
                .set(QStringLiteral("Current Capacity"), n(-5))
                .set(QStringLiteral("Max Capacity"), n(0)),
            Reading {0, false, false, std::nullopt}},
        {"negative charge", internalBattery().set(QStringLiteral("Current Capacity"), n(-20)),
            Reading {0, false, false, std::nullopt}},
        {"not a number", internalBattery().set(QStringLiteral("Current Capacity"), d(std::nan(""))),
            Reading {0, false, false, std::nullopt}},
        {"a Boolean capacity counts as absent",
            internalBattery().set(QStringLiteral("Current Capacity"), true),
            Reading {0, false, false, std::nullopt}},
        {"on AC power, charging",
            internalBattery()
                .set(QStringLiteral("Power Source State"), "AC Power")
                .set(QStringLiteral("Is Charging"), true)
                .set(QStringLiteral("Time to Full Charge"), n(42))
                .set(QStringLiteral("Time to Empty"), n(300)),
            Reading {0, true, true, 42}},
        {"on battery",
            internalBattery()
                .set(QStringLiteral("Power Source State"), "Battery Power")
                .set(QStringLiteral("Time to Empty"), n(300)),
            Reading {0, false, false, 300}},
        {"charging flag of another type",
            internalBattery()
                .set(QStringLiteral("Is Charging"), n(1))
                .set(QStringLiteral("Time to Empty"), n(90)),
            Reading {0, false, false, 90}},
        {"still calculating", internalBattery().set(QStringLiteral("Time to Empty"), n(-1)),
            Reading {0, false, false, std::nullopt}},
        {"zero minutes", internalBattery().set(QStringLiteral("Time to Empty"), n(0)),
            Reading {0, false, false, std::nullopt}},
        {"6000 minutes", internalBattery().set(QStringLiteral("Time to Empty"), n(6000)),
            Reading {0, false, false, std::nullopt}},
        {"5999 minutes", internalBattery().set(QStringLiteral("Time to Empty"), n(5999)),
            Reading {0, false, false, 5999}},
        {"1 minute", internalBattery().set(QStringLiteral("Time to Empty"), n(1)),
            Reading {0, false, false, 1}},
    };
    for (const SourceCase& c : cases) {
        // Adds the row's name to each failure message inside this pass, since the checks below are
        // the same source lines for all rows.
        SCOPED_TRACE(c.name);
        const auto reading = BatteryCollector::parseIOPSPowerSource(c.description);
        // Must come before the fields are read: a mismatch leaves the test here, so neither
        // optional is dereferenced while empty. It also means the rows after a mismatch aren't
        // run.
        ASSERT_EQ(reading.has_value(), c.expected.has_value());
        // Both sides are empty here, which is the expected result for a rejected source, so there
        // are no fields to compare.
        if (!reading)
            continue;
        // Allows a few units of rounding in the last place, because the percentage is the result
        // of a division.
        EXPECT_DOUBLE_EQ(reading->chargePercent, c.expected->chargePercent);
        EXPECT_EQ(reading->isCharging, c.expected->isCharging);
        EXPECT_EQ(reading->isPluggedIn, c.expected->isPluggedIn);
        EXPECT_EQ(reading->timeRemainingMinutes, c.expected->timeRemainingMinutes);
    }
}

// One merge: what the power source said, what the registry said, and the full result.
struct MergeCase {
    const char* name;
    // Whether an internal battery was found among the power sources. When it is false the registry
    // can still make the battery present through "BatteryInstalled".
    bool found;
    // Charge from the power source in percent. Zero makes the merge look to the registry's
    // capacities instead.
    double charge;
    // Empty when there are no registry properties at all, as on a desktop.
    std::optional<PropertyDictionary> smart;
    BatteryMetrics expected;
};

// The expected result for a battery of which nothing but the charge is known; the other fields
// keep their defaults.
BatteryMetrics present(double charge)
{
    return BatteryMetrics {.timestamp = when, .isPresent = true, .chargePercent = charge};
}

// Takes the metrics by value, lets the callback alter that copy and returns it, so a table row can
// state the one field in which it differs from present().
template<typename F> BatteryMetrics with(BatteryMetrics m, F change)
{
    change(m);
    return m;
}

// Registry properties of an installed battery. The flag matters in rows without a power source,
// where it alone makes the battery present.
PropertyDictionary smart()
{
    return PropertyDictionary().set(QStringLiteral("BatteryInstalled"), true);
}

TEST(BatteryCollectorTest, MergesSmartBatteryProperties)
{
    // Power is millivolts times milliamperes over a million: 12000 and -1500 give -18 W, while
    // 20000 and 13000 give 260 W, which is dropped. A large temperature is read as hundredths, so
    // 3050 becomes 30.5; 5 and 130 are taken as degrees, and 131, 150 and 250 give no temperature.
    // Health is the raw maximum, or else the nominal capacity, over the design capacity: 4500 of
    // 5000 is 90, and 5200 of 5000 is held to 100. The adapter's state and rating are kept even
    // when the bay is empty, but the cycle count is not.
    const MergeCase cases[] = {
        {"a desktop: neither source", false, 0, std::nullopt, BatteryMetrics {.timestamp = when}},
        {"power source alone", true, 64, std::nullopt, present(64)},
        {"charge 0 falls back to the registry's capacities", true, 0,
            smart().set(QStringLiteral("CurrentCapacity"), n(40)).set(QStringLiteral("MaxCapacity"), n(80)),
            present(50)},
        {"a non-zero charge is kept", true, 64,
            smart().set(QStringLiteral("CurrentCapacity"), n(40)).set(QStringLiteral("MaxCapacity"), n(80)),
            present(64)},
        {"registry capacities beyond full are held to 100", true, 0,
            smart().set(QStringLiteral("CurrentCapacity"), n(90)).set(QStringLiteral("MaxCapacity"), n(80)),
            present(100)},
        {"installed without a power source", false, 0,
            smart().set(QStringLiteral("CurrentCapacity"), n(40)).set(QStringLiteral("MaxCapacity"), n(80)),
            present(50)},
        {"discharging at 12 V", true, 50,
            smart()
                .set(QStringLiteral("Voltage"), n(12000))
                .set(QStringLiteral("InstantAmperage"), bits(-1500)),
            with(present(50), [](BatteryMetrics& m) { m.powerWatts = -18.0; })},
        {"260 W is dropped", true, 50,
            smart().set(QStringLiteral("Voltage"), n(20000)).set(QStringLiteral("InstantAmperage"), n(13000)),
            present(50)},
        {"no voltage, no power", true, 50,
            smart().set(QStringLiteral("Voltage"), n(0)).set(QStringLiteral("InstantAmperage"), n(1000)),
            present(50)},
        {"3050 hundredths", true, 50, smart().set(QStringLiteral("Temperature"), n(3050)),
            with(present(50), [](BatteryMetrics& m) { m.temperatureCelsius = 30.5; })},
        {"250 hundredths is too cold", true, 50, smart().set(QStringLiteral("Temperature"), n(250)),
            present(50)},
        {"150 degrees", true, 50, smart().set(QStringLiteral("Temperature"), n(150)), present(50)},
        {"131 degrees", true, 50, smart().set(QStringLiteral("Temperature"), n(131)), present(50)},
        {"130 degrees", true, 50, smart().set(QStringLiteral("Temperature"), n(130)),
            with(present(50), [](BatteryMetrics& m) { m.temperatureCelsius = 130.0; })},
        {"5 degrees", true, 50, smart().set(QStringLiteral("Temperature"), d(5.0)),
            with(present(50), [](BatteryMetrics& m) { m.temperatureCelsius = 5.0; })},
        {"health 90", true, 50,
            smart()
                .set(QStringLiteral("AppleRawMaxCapacity"), n(4500))
                .set(QStringLiteral("DesignCapacity"), n(5000)),
            with(present(50), [](BatteryMetrics& m) { m.healthPercent = 90.0; })},
        {"health above design is 100", true, 50,
            smart()
                .set(QStringLiteral("AppleRawMaxCapacity"), n(5200))
                .set(QStringLiteral("DesignCapacity"), n(5000)),
            with(present(50), [](BatteryMetrics& m) { m.healthPercent = 100.0; })},
        {"nominal capacity when the raw one is not a number", true, 50,
            smart()
                .set(QStringLiteral("AppleRawMaxCapacity"), "4500")
                .set(QStringLiteral("NominalChargeCapacity"), n(4000))
                .set(QStringLiteral("DesignCapacity"), n(5000)),
            with(present(50), [](BatteryMetrics& m) { m.healthPercent = 80.0; })},
        {"no design capacity, no health", true, 50,
            smart().set(QStringLiteral("AppleRawMaxCapacity"), n(4500)), present(50)},
        {"cycles", true, 50, smart().set(QStringLiteral("CycleCount"), n(182)),
            with(present(50), [](BatteryMetrics& m) { m.cycleCount = 182; })},
        {"negative cycles", true, 50, smart().set(QStringLiteral("CycleCount"), n(-1)), present(50)},
        {"registry charging flag wins", true, 50, smart().set(QStringLiteral("IsCharging"), true),
            with(present(50), [](BatteryMetrics& m) { m.isCharging = true; })},
        {"a charging flag that is a number is ignored", true, 50,
            smart().set(QStringLiteral("IsCharging"), n(1)), present(50)},
        {"adapter rating", true, 50,
            smart()
                .set(QStringLiteral("ExternalConnected"), true)
                .set(QStringLiteral("AdapterDetails"),
                    PropertyDictionary().set(QStringLiteral("Watts"), n(65))),
            with(present(50),
                [](BatteryMetrics& m) {
                    // The plugged-in flag comes from "ExternalConnected" here, as the loop below
                    // passes false for the power source's own flag.
                    m.isPluggedIn = true;
                    m.adapterWatts = 65;
                })},
        {"a zero-watt adapter has no rating", true, 50,
            smart().set(
                QStringLiteral("AdapterDetails"), PropertyDictionary().set(QStringLiteral("Watts"), n(0))),
            present(50)},
        {"negative watts without a battery", false, 0,
            PropertyDictionary()
                .set(QStringLiteral("BatteryInstalled"), false)
                .set(QStringLiteral("ExternalConnected"), true)
                .set(QStringLiteral("AdapterDetails"),
                    PropertyDictionary().set(QStringLiteral("Watts"), n(-5))),
            BatteryMetrics {.timestamp = when, .isPluggedIn = true}},
        {"an empty bay on a plugged-in laptop keeps its adapter", false, 0,
            PropertyDictionary()
                .set(QStringLiteral("BatteryInstalled"), false)
                .set(QStringLiteral("ExternalConnected"), true)
                .set(QStringLiteral("AdapterDetails"),
                    PropertyDictionary().set(QStringLiteral("Watts"), n(90)))
                .set(QStringLiteral("CycleCount"), n(5)),
            BatteryMetrics {.timestamp = when, .isPluggedIn = true, .adapterWatts = 90}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole struct, so each row also checks that fields it doesn't mention stay
        // at their defaults. The power source's flags and minutes are held at false and none, so
        // whatever appears in those fields comes from the registry.
        EXPECT_EQ(
            BatteryCollector::mergeMetrics(c.found, c.charge, false, false, std::nullopt, c.smart, when),
            c.expected);
    }
}

TEST(BatteryCollectorTest, MinutesComeFromThePowerSourceOnly)
{
    // The registry contradicts the power source on charging and says nothing about external power
    // or minutes, which shows field by field which side decides.
    const auto m = BatteryCollector::mergeMetrics(
        true, 80, true, true, 35, smart().set(QStringLiteral("IsCharging"), false), when);
    EXPECT_EQ(m.timeRemainingMinutes, 35);
    // The registry's false replaces the power source's true.
    EXPECT_FALSE(m.isCharging);
    // Without "ExternalConnected" in the registry, the power source's value stands.
    EXPECT_TRUE(m.isPluggedIn);
}

// Runs the complete sample() path; tests change the fakes after the collector is built and the
// next sample sees the change.
class BatterySampleTest : public ::testing::Test {
protected:
    FakePowerSources sources;
    FakeRegistry registry;
    FakeClock clock;
    // Declared after the fakes it is built from, because members are initialised in order of
    // declaration.
    BatteryCollector collector {sources, registry, clock};
};

TEST_F(BatterySampleTest, UsesTheFirstInternalBatteryInListOrder)
{
    // An unreadable entry and a UPS come before the two batteries, so the collector has to skip
    // both and then stop at 57 instead of going on to 99.
    sources.sources = std::vector<std::optional<PropertyDictionary>> {
        std::nullopt,
        PropertyDictionary()
            .set(QStringLiteral("Type"), "UPS")
            .set(QStringLiteral("Current Capacity"), n(10)),
        internalBattery()
            .set(QStringLiteral("Current Capacity"), n(57))
            .set(QStringLiteral("Time to Empty"), n(120)),
        internalBattery().set(QStringLiteral("Current Capacity"), n(99)),
    };
    const BatteryMetrics m = collector.sample();
    EXPECT_TRUE(m.isPresent);
    EXPECT_DOUBLE_EQ(m.chargePercent, 57);
    // The battery isn't marked as charging, so the time to empty is the one reported.
    EXPECT_EQ(m.timeRemainingMinutes, 120);
    EXPECT_EQ(m.timestamp, clock.date);
}

TEST_F(BatterySampleTest, ReadsOnlyTheFirstSmartBatteryService)
{
    sources.sources = std::nullopt; // the power-source information cannot be obtained
    // The second service carries a cycle count that the first lacks; if it showed up in the
    // result, the services would have been mixed.
    registry.services["AppleSmartBattery"] = std::vector<std::optional<PropertyDictionary>> {
        smart().set(QStringLiteral("CurrentCapacity"), n(30)).set(QStringLiteral("MaxCapacity"), n(60)),
        smart().set(QStringLiteral("CycleCount"), n(7)),
    };
    BatteryMetrics m = collector.sample();
    EXPECT_TRUE(m.isPresent);
    // With no power source the charge is taken from the registry: 30 of 60 is 50.
    EXPECT_EQ(m.chargePercent, 50);
    EXPECT_FALSE(m.cycleCount);
    // The registry isn't a source of minutes, so without a power source there are none.
    EXPECT_FALSE(m.timeRemainingMinutes);

    // A first service whose properties cannot be read leaves the properties absent.
    registry.services["AppleSmartBattery"] = std::vector<std::optional<PropertyDictionary>> {
        std::nullopt, smart().set(QStringLiteral("CycleCount"), n(7))};
    m = collector.sample();
    // The readable second service would have made the battery present with 7 cycles, so a bare
    // result proves that it isn't used as a substitute.
    EXPECT_EQ(m, BatteryMetrics {.timestamp = clock.date});
}

TEST_F(BatterySampleTest, FailedLookupsGiveAnAbsentBattery)
{
    // An empty optional stands for a lookup that failed, as opposed to a list without entries. The
    // sample still returns, with nothing set but the time.
    registry.services["AppleSmartBattery"] = std::nullopt;
    EXPECT_EQ(collector.sample(), BatteryMetrics {.timestamp = clock.date});
}

} // namespace
