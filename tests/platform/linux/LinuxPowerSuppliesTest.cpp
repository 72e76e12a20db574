/*
 * Checks how LinuxPowerSupplies turns the uevent files under /sys/class/power_supply into two
 * views of the batteries: the power sources from snapshot and the registry entry from
 * smartBatteryServices. Both views come from one walk of the directory when they are asked for
 * close together, and a fake clock controls what counts as close. Some tests use recorded trees,
 * others write a SupplyTree and change it between readings. The conversion rules are tested
 * without files, by passing text to parseUevent and the result to describe. Adapters affect the
 * battery's entries and do not appear as entries of their own.
 */
#include "platform/linux/LinuxPowerSupplies.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "FakeClock.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Services = std::vector<std::optional<PropertyDictionary>>;

// Dictionary values are compared as PropertyNumber, so expected integers have to be wrapped.
PropertyNumber n(int64_t v)
{
    return PropertyNumber::fromInt(v);
}

LinuxRoots rootsAt(const std::string& root)
{
    return LinuxRoots {.sys = root + "/sys"};
}

LinuxRoots fixture(const char* name)
{
    return rootsAt(testsupport::fixturePath(QString::fromUtf8(name)).toStdString());
}

// One reading: the power sources, then the registry entry, as the battery collector asks.
struct Views {
    // An empty optional and an empty list are different answers; these tests expect the empty list
    // when there is no battery.
    std::optional<Services> sources;
    std::optional<Services> smart;
};

// The clock does not move between the two calls, so the second one takes the walk the first has
// made.
Views read(LinuxPowerSupplies& supplies)
{
    Views v;
    v.sources = supplies.snapshot();
    v.smart = supplies.smartBatteryServices();
    return v;
}

// A power_supply class of its own, written by the test.
class SupplyTree {
public:
    // Creates the class directory at once, so a tree without supplies still has an empty one.
    SupplyTree() { fs::create_directories(classDir()); }

    // A second call replaces the whole file, so keys left out are gone. The temporary stream
    // closes at the end of its statement, which puts the text in the file before the test goes on
    // to read it.
    void write(const std::string& supply, const std::string& uevent)
    {
        fs::create_directories(classDir() / supply);
        std::ofstream(classDir() / supply / "uevent", std::ios::binary) << uevent;
    }
    void remove(const std::string& supply) { fs::remove_all(classDir() / supply); }
    fs::path classDir() const { return fs::path(m_dir.path().toStdString()) / "sys/class/power_supply"; }
    LinuxRoots roots() const { return rootsAt(m_dir.path().toStdString()); }

private:
    QTemporaryDir m_dir;
};

TEST(LinuxPowerSuppliesTest, ChargeCountedBatteryWithAdaptersAndAPeripheral)
{
    FakeClock clock;
    LinuxPowerSupplies supplies(fixture("laptop-hybrid"), clock);
    const Views v = read(supplies);

    // The mouse's battery (scope Device) is no part of it; the offline 100 W port gives no rating.
    const auto source = PropertyDictionary()
                            .set(QStringLiteral("Type"), "InternalBattery")
                            .set(QStringLiteral("Current Capacity"), n(60))
                            .set(QStringLiteral("Max Capacity"), n(100))
                            .set(QStringLiteral("Is Charging"), true)
                            .set(QStringLiteral("Power Source State"), "AC Power")
                            .set(QStringLiteral("Time to Full Charge"), n(52)); // 1620 mAh at 1850 mA
    // Whole dictionaries are compared, so a key too many fails as well as one missing. This single
    // battery is given in percent: 2430 of 4050 mAh is 60 of 100. The remaining 1620 mAh take 52.5
    // minutes at 1850 mA, which is rounded down to 52.
    EXPECT_EQ(v.sources, Services {source});

    // Capacities are in mAh, the voltage in mV and the current in mA, positive while charging.
    const auto smart
        = PropertyDictionary()
              .set(QStringLiteral("BatteryInstalled"), true)
              .set(QStringLiteral("ExternalConnected"), true)
              .set(QStringLiteral("AdapterDetails"), PropertyDictionary().set(QStringLiteral("Watts"), n(65)))
              .set(QStringLiteral("IsCharging"), true)
              .set(QStringLiteral("CycleCount"), n(182))
              .set(QStringLiteral("DesignCapacity"), n(4500))
              .set(QStringLiteral("AppleRawMaxCapacity"), n(4050))
              .set(QStringLiteral("NominalChargeCapacity"), n(4050))
              .set(QStringLiteral("MaxCapacity"), n(4050))
              .set(QStringLiteral("CurrentCapacity"), n(2430))
              .set(QStringLiteral("Voltage"), n(12480))
              .set(QStringLiteral("InstantAmperage"), n(1850));
    EXPECT_EQ(v.smart, Services {smart});
}

TEST(LinuxPowerSuppliesTest, TwoEnergyCountedBatteriesAreSummedInMilliampereHours)
{
    FakeClock clock;
    LinuxPowerSupplies supplies(fixture("laptop-energy"), clock);
    const Views v = read(supplies);

    // Unlike the single battery above, two batteries are given as sums in mWh, here 42600 of
    // 85200. At 5900 mW the charge lasts 7.22 hours, or 433 minutes.
    const auto source = PropertyDictionary()
                            .set(QStringLiteral("Type"), "InternalBattery")
                            .set(QStringLiteral("Current Capacity"), n(42600)) // mWh of both
                            .set(QStringLiteral("Max Capacity"), n(85200))
                            .set(QStringLiteral("Is Charging"), false)
                            .set(QStringLiteral("Power Source State"), "Battery Power")
                            .set(QStringLiteral("Time to Empty"), n(433)); // 42.6 Wh at 5.9 W
    EXPECT_EQ(v.sources, Services {source});

    // Energies become charges at each battery's design voltage; BAT0's 5.9 W at 11.8 V are 500 mA.
    const auto smart = PropertyDictionary()
                           .set(QStringLiteral("BatteryInstalled"), true)
                           .set(QStringLiteral("ExternalConnected"), false)
                           .set(QStringLiteral("IsCharging"), false)
                           .set(QStringLiteral("CycleCount"), n(310))
                           .set(QStringLiteral("DesignCapacity"), n(8410))
                           .set(QStringLiteral("AppleRawMaxCapacity"), n(7464))
                           .set(QStringLiteral("NominalChargeCapacity"), n(7464))
                           .set(QStringLiteral("MaxCapacity"), n(7464))
                           .set(QStringLiteral("CurrentCapacity"), n(3732))
                           .set(QStringLiteral("Voltage"), n(11700))
                           .set(QStringLiteral("InstantAmperage"), n(-500));
    // The charges keep the same ratio as the energies, 3732 of 7464. The current is negative
    // because the machine is discharging.
    EXPECT_EQ(v.smart, Services {smart});
}

TEST(LinuxPowerSuppliesTest, ADesktopHasNoPowerSourceAndNoSmartBattery)
{
    FakeClock clock;
    LinuxPowerSupplies supplies(fixture("desktop"), clock);
    const Views v = read(supplies);
    // Comparing with Services {} asks for a list that is there and empty; an empty optional would
    // not be equal to it.
    EXPECT_EQ(v.sources, Services {});
    EXPECT_EQ(v.smart, Services {});
}

// A walk serves each view once. Calls for the two views that come close together share it; a
// repeated call for the same view, or one that comes late, has to start another, or the caller
// would get old figures.
TEST(LinuxPowerSuppliesTest, OneWalkServesBothViewsOfAReading)
{
    FakeClock clock;
    SupplyTree tree;
    tree.write("BAT0", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_CYCLE_COUNT=1\nPOWER_SUPPLY_CAPACITY=40\n");
    LinuxPowerSupplies supplies(tree.roots(), clock);
    ASSERT_TRUE(supplies.snapshot());

    // Changes the file after the walk: it now says cycle count 2, while the walk already made
    // holds 1.
    tree.write("BAT0", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_CYCLE_COUNT=2\nPOWER_SUPPLY_CAPACITY=41\n");
    clock.advance(0.001);
    const auto smart = supplies.smartBatteryServices();
    // Checks each layer before it is used below: the optional, the length of the list and the
    // entry itself.
    ASSERT_TRUE(smart && smart->size() == 1 && smart->front());
    EXPECT_EQ(smart->front()->number(QStringLiteral("CycleCount")), n(1))
        << "the registry view of the same reading";

    // The next reading walks afresh, whichever view it starts with.
    const auto again = supplies.smartBatteryServices();
    // The earlier walk has served both views by now, so the registry view goes back to the file
    // and finds 2.
    EXPECT_EQ(again->front()->number(QStringLiteral("CycleCount")), n(2));
    EXPECT_EQ(supplies.snapshot()->front()->number(QStringLiteral("Current Capacity")), n(41));

    // A view asked for long after the other one does not take that old walk.
    ASSERT_TRUE(supplies.snapshot());
    tree.write("BAT0", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_CYCLE_COUNT=3\n");
    // A step of 0.001 still shared the walk and a step of 5 must not, so the limit lies somewhere
    // between the two.
    clock.advance(5);
    EXPECT_EQ(supplies.smartBatteryServices()->front()->number(QStringLiteral("CycleCount")), n(3));
}

TEST(LinuxPowerSuppliesTest, ABatteryThatVanishesBetweenReadingsIsNoLongerReported)
{
    FakeClock clock;
    SupplyTree tree;
    tree.write("AC", "POWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=1\n");
    tree.write("BAT1", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Full\nPOWER_SUPPLY_CAPACITY=100\n");
    LinuxPowerSupplies supplies(tree.roots(), clock);
    Views v = read(supplies);
    // The online adapter adds no source of its own, so the one entry is the battery.
    ASSERT_EQ(v.sources->size(), 1u);

    tree.remove("BAT1");
    clock.advance(2);
    v = read(supplies);
    EXPECT_EQ(v.sources, Services {});
    // The adapter is still online, but with no battery entry left there is no registry entry to
    // carry ExternalConnected.
    EXPECT_EQ(v.smart, Services {});

    // Listed, but its uevent is gone: passed over as well.
    fs::create_directories(tree.classDir() / "BAT1");
    clock.advance(2);
    v = read(supplies);
    EXPECT_EQ(v.sources, Services {});
    EXPECT_EQ(v.smart, Services {});
}

TEST(LinuxPowerSuppliesTest, AnEmptyBayStillTellsWhetherTheAdapterIsConnected)
{
    FakeClock clock;
    SupplyTree tree;
    tree.write("AC", "POWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=1\n");
    // PRESENT=0 makes the difference from a machine without a battery entry: there is no power
    // source, but there is a registry entry, which says that no battery is installed and still
    // tells of the adapter.
    tree.write("BAT0", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_PRESENT=0\n");
    LinuxPowerSupplies supplies(tree.roots(), clock);
    const Views v = read(supplies);
    EXPECT_EQ(v.sources, Services {});
    const auto smart = PropertyDictionary()
                           .set(QStringLiteral("BatteryInstalled"), false)
                           .set(QStringLiteral("ExternalConnected"), true);
    EXPECT_EQ(v.smart, Services {smart});
}

TEST(LinuxPowerSuppliesTest, WithoutThePowerSupplyClassThereIsNoBattery)
{
    FakeClock clock;
    QTemporaryDir dir;
    LinuxPowerSupplies none(rootsAt(dir.path().toStdString()), clock);
    // A missing directory reads as no battery, not as a failed reading.
    EXPECT_EQ(none.snapshot(), Services {});

    fs::create_directories(fs::path(dir.path().toStdString()) / "sys/class");
    // A plain file in place of the directory makes listing it fail in another way than absence
    // does; the answer has to be the same empty list.
    std::ofstream(fs::path(dir.path().toStdString()) / "sys/class/power_supply") << "not a directory";
    LinuxPowerSupplies notADirectory(rootsAt(dir.path().toStdString()), clock);
    EXPECT_EQ(notADirectory.snapshot(), Services {});
}

// How single uevents come out; each case is one battery, plus what the test adds.
struct UeventCase {
    const char* name;
    std::string uevent;
    // Expected keys of the smart-battery entry and the power source; absent means the key is absent.
    std::vector<std::pair<const char*, std::optional<int64_t>>> smart;
    // Keys listed in neither table are not checked.
    std::vector<std::pair<const char*, std::optional<int64_t>>> source;
};

// Calls the two static steps directly, so neither files nor a clock are involved. A bad value
// costs its own key and leaves the rest of the battery standing, but a negative charge is held at
// 0 instead of being dropped. The NUL case states its length of 28 so that the NUL stays in the
// value, which is then no number.
TEST(LinuxPowerSuppliesTest, ConvertsEachUeventToTheKeysUnits)
{
    // Each case starts with this line, since a uevent without a type would not count as a battery.
    const std::string battery = "POWER_SUPPLY_TYPE=Battery\n";
    // The kernel gives micro-units, so currents, voltages, charges and energies are divided by
    // 1000. Derived values: 24 W at 16 V are 1500 mA, and 50 Wh at 12.5 V are 4000 mAh. Seconds
    // become whole minutes rounded down, so 1830 give 30. While discharging the current ends up
    // negative whichever sign the kernel gave. The voltage 9223372036854775807 comes out as
    // 9223372036854776, while the same number as a temperature would leave 64 bits when multiplied
    // by 10 and is dropped.
    const UeventCase cases[] = {
        {"tenths of a degree become hundredths", battery + "POWER_SUPPLY_TEMP=312\n", {{"Temperature", 3120}},
            {}},
        {"a negative temperature is passed on for the reader to refuse", battery + "POWER_SUPPLY_TEMP=-45\n",
            {{"Temperature", -450}}, {}},
        {"the kernel's own time to empty",
            battery + "POWER_SUPPLY_STATUS=Discharging\nPOWER_SUPPLY_TIME_TO_EMPTY_NOW=5400\n", {},
            {{"Time to Empty", 90}, {"Time to Full Charge", std::nullopt}}},
        {"the kernel's average time to full",
            battery + "POWER_SUPPLY_STATUS=Charging\nPOWER_SUPPLY_TIME_TO_FULL_AVG=1830\n", {},
            {{"Time to Full Charge", 30}, {"Time to Empty", std::nullopt}}},
        {"no time without a current",
            battery
                + "POWER_SUPPLY_STATUS=Discharging\nPOWER_SUPPLY_CHARGE_NOW=3000000\nPOWER_SUPPLY_CURRENT_"
                  "NOW=0\n"
                  "POWER_SUPPLY_VOLTAGE_NOW=12000000\n",
            {{"InstantAmperage", 0}}, {{"Time to Empty", std::nullopt}}},
        {"a signed current while discharging stays negative",
            battery
                + "POWER_SUPPLY_STATUS=Discharging\nPOWER_SUPPLY_CURRENT_NOW=-1500000\nPOWER_SUPPLY_VOLTAGE_"
                  "NOW=12000000\n",
            {{"InstantAmperage", -1500}, {"Voltage", 12000}}, {}},
        {"a positive current while discharging turns negative",
            battery + "POWER_SUPPLY_STATUS=Discharging\nPOWER_SUPPLY_CURRENT_NOW=1500000\n",
            {{"InstantAmperage", -1500}}, {}},
        {"power over voltage gives the current",
            battery
                + "POWER_SUPPLY_STATUS=Charging\nPOWER_SUPPLY_POWER_NOW=24000000\nPOWER_SUPPLY_VOLTAGE_NOW="
                  "16000000\n",
            {{"InstantAmperage", 1500}}, {}},
        {"energies without any voltage give no charges",
            battery + "POWER_SUPPLY_ENERGY_FULL=50000000\nPOWER_SUPPLY_ENERGY_NOW=25000000\n",
            {{"MaxCapacity", std::nullopt}, {"CurrentCapacity", std::nullopt}},
            {{"Current Capacity", 25000}, {"Max Capacity", 50000}}},
        {"energies at the present voltage when no design voltage is given",
            battery + "POWER_SUPPLY_ENERGY_FULL=50000000\nPOWER_SUPPLY_VOLTAGE_NOW=12500000\n",
            {{"MaxCapacity", 4000}}, {}},
        {"a battery with a cycle count of 0 reports 0", battery + "POWER_SUPPLY_CYCLE_COUNT=0\n",
            {{"CycleCount", 0}}, {}},
        // Bad input: each value that is not a whole number of the range is absent.
        {"letters", battery + "POWER_SUPPLY_CYCLE_COUNT=lots\nPOWER_SUPPLY_VOLTAGE_NOW=12e6\n",
            {{"CycleCount", std::nullopt}, {"Voltage", std::nullopt}}, {}},
        {"too large for 64 bits", battery + "POWER_SUPPLY_CHARGE_FULL=99999999999999999999999\n",
            {{"MaxCapacity", std::nullopt}}, {}},
        {"the largest number",
            battery + "POWER_SUPPLY_VOLTAGE_NOW=9223372036854775807\nPOWER_SUPPLY_TEMP=9223372036854775807\n",
            {{"Voltage", 9223372036854776}, {"Temperature", std::nullopt}}, {}},
        {"a conversion beyond any range is dropped",
            battery + "POWER_SUPPLY_ENERGY_FULL=9223372036854775807\nPOWER_SUPPLY_VOLTAGE_MIN_DESIGN=1\n",
            {{"MaxCapacity", std::nullopt}}, {}},
        {"a negative charge", battery + "POWER_SUPPLY_CHARGE_NOW=-100\n", {{"CurrentCapacity", 0}}, {}},
        {"a negative voltage is no voltage", battery + "POWER_SUPPLY_VOLTAGE_NOW=-12000000\n",
            {{"Voltage", std::nullopt}}, {}},
        {"empty values and lines without '='",
            battery + "POWER_SUPPLY_CAPACITY=\nPOWER_SUPPLY_VOLTAGE_NOW\n=5\n\n\n",
            {{"Voltage", std::nullopt}}, {{"Current Capacity", std::nullopt}}},
        {"blanks and carriage returns around a value", battery + "POWER_SUPPLY_CYCLE_COUNT=  77 \r\n",
            {{"CycleCount", 77}}, {}},
        {"a later line wins", battery + "POWER_SUPPLY_CYCLE_COUNT=1\nPOWER_SUPPLY_CYCLE_COUNT=2\n",
            {{"CycleCount", 2}}, {}},
        {"no final newline", battery + "POWER_SUPPLY_CYCLE_COUNT=5", {{"CycleCount", 5}}, {}},
        {"NUL bytes", battery + std::string("POWER_SUPPLY_CYCLE_COUNT=5\0\n", 28),
            {{"CycleCount", std::nullopt}}, {}},
    };
    for (const UeventCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PowerSupplyUevent u = LinuxPowerSupplies::parseUevent(c.uevent);
        // The span points at u itself, so u has to stay alive during the call.
        const auto reading = LinuxPowerSupplies::describe(std::span(&u, 1));
        // Stops the test before front() is called on an empty list. Each case has to give one
        // entry in both views, however bad its other values are.
        ASSERT_EQ(reading.smartBatteries.size(), 1u);
        ASSERT_EQ(reading.powerSources.size(), 1u);
        const PropertyDictionary& smart = *reading.smartBatteries.front();
        const PropertyDictionary& source = *reading.powerSources.front();
        for (const auto& [key, value] : c.smart) {
            SCOPED_TRACE(key);
            // number gives an empty optional for a key that is absent, which then equals the
            // nullopt of the table.
            EXPECT_EQ(
                smart.number(QString::fromLatin1(key)), value ? std::optional(n(*value)) : std::nullopt);
        }
        for (const auto& [key, value] : c.source) {
            SCOPED_TRACE(key);
            EXPECT_EQ(
                source.number(QString::fromLatin1(key)), value ? std::optional(n(*value)) : std::nullopt);
        }
    }
}

// Both lists stay empty, without even the entry that an empty bay gets. The UPS and the battery of
// scope Device have a good capacity and are left out all the same, so that neither passes for the
// battery of the machine.
TEST(LinuxPowerSuppliesTest, WhatIsNotTheMachinesBatteryIsLeftOut)
{
    const char* cases[] = {
        "", "\x01\x02garbage\xff\n=\n==\n", "POWER_SUPPLY_TYPE=UPS\nPOWER_SUPPLY_CAPACITY=50\n",
        "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_SCOPE=Device\nPOWER_SUPPLY_CAPACITY=50\n",
        "POWER_SUPPLY_CAPACITY=50\n", // no type
        "TYPE=Battery\n", // not a power-supply key
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const PowerSupplyUevent u = LinuxPowerSupplies::parseUevent(text);
        const auto reading = LinuxPowerSupplies::describe(std::span(&u, 1));
        EXPECT_TRUE(reading.powerSources.empty());
        EXPECT_TRUE(reading.smartBatteries.empty());
    }
}

// An adapter entry decides when there is one: online means external power, and offline means
// battery power even when the battery is full. With no adapter entry the battery's status decides,
// where Full counts as plugged in and Discharging does not. An adapter of scope Device is treated
// as if it were not there.
TEST(LinuxPowerSuppliesTest, WhereTheExternalPowerComesFrom)
{
    struct Case {
        const char* name;
        std::vector<std::string> uevents;
        bool pluggedIn;
        // Empty when no Watts may be reported.
        std::optional<int64_t> watts;
    };
    const std::string discharging = "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Discharging\n";
    const std::string full = "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Full\n";
    // The rating is VOLTAGE_MAX times CURRENT_MAX: 20 V at 4.5 A gives 90 W, and 5 V at 90 mA
    // gives 0.45 W, which is dropped. Of two ports with 15 W and 60 W the larger is taken, not the
    // sum of 75 W; its ONLINE=2 counts as online just as 1 does. The absurd figures would overflow
    // 64 bits when multiplied, and they cost the rating but not the connected state.
    const Case cases[] = {
        {"no adapter entry, discharging", {discharging}, false, std::nullopt},
        {"no adapter entry, full", {full}, true, std::nullopt},
        {"an offline adapter overrides the battery's status",
            {full, "POWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=0\n"}, false, std::nullopt},
        {"a peripheral's own charger does not count",
            {full, "POWER_SUPPLY_TYPE=USB\nPOWER_SUPPLY_ONLINE=1\nPOWER_SUPPLY_SCOPE=Device\n"}, true,
            std::nullopt},
        {"USB PD states its rating",
            {discharging,
                "POWER_SUPPLY_TYPE=USB\nPOWER_SUPPLY_ONLINE=1\nPOWER_SUPPLY_VOLTAGE_MAX=20000000\nPOWER_"
                "SUPPLY_CURRENT_MAX=4500000\n"},
            true, 90},
        {"of two ports the larger rating",
            {discharging,
                "POWER_SUPPLY_TYPE=USB\nPOWER_SUPPLY_ONLINE=1\nPOWER_SUPPLY_VOLTAGE_MAX=5000000\nPOWER_"
                "SUPPLY_CURRENT_MAX=3000000\n",
                "POWER_SUPPLY_TYPE=USB\nPOWER_SUPPLY_ONLINE=2\nPOWER_SUPPLY_VOLTAGE_MAX=20000000\nPOWER_"
                "SUPPLY_CURRENT_MAX=3000000\n"},
            true, 60},
        {"less than a watt is no rating",
            {discharging,
                "POWER_SUPPLY_TYPE=USB\nPOWER_SUPPLY_ONLINE=1\nPOWER_SUPPLY_VOLTAGE_MAX=5000000\nPOWER_"
                "SUPPLY_CURRENT_MAX=90000\n"},
            true, std::nullopt},
        {"absurd figures are no rating",
            {discharging,
                "POWER_SUPPLY_TYPE=USB\nPOWER_SUPPLY_ONLINE=1\nPOWER_SUPPLY_VOLTAGE_MAX=9223372036854775807\n"
                "POWER_SUPPLY_CURRENT_MAX=9223372036854775807\n"},
            true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Battery and adapters have to go into one call, because the adapters show up only in the
        // battery's entries.
        std::vector<PowerSupplyUevent> supplies;
        for (const std::string& text : c.uevents)
            supplies.push_back(LinuxPowerSupplies::parseUevent(text));
        const auto reading = LinuxPowerSupplies::describe(supplies);
        ASSERT_EQ(reading.smartBatteries.size(), 1u);
        const PropertyDictionary& smart = *reading.smartBatteries.front();
        EXPECT_EQ(smart.boolean(QStringLiteral("ExternalConnected")), c.pluggedIn);
        // Both views have to agree about the external power.
        EXPECT_EQ(reading.powerSources.front()->string(QStringLiteral("Power Source State")),
            c.pluggedIn ? QStringLiteral("AC Power") : QStringLiteral("Battery Power"));
        // A missing dictionary and a dictionary without Watts count as the same here.
        const auto details = smart.dictionary(QStringLiteral("AdapterDetails"));
        EXPECT_EQ(details ? details->number(QStringLiteral("Watts")) : std::nullopt,
            c.watts ? std::optional(n(*c.watts)) : std::nullopt);
    }
}

TEST(LinuxPowerSuppliesTest, AnOversizedUeventFileIsPassedOver)
{
    FakeClock clock;
    SupplyTree tree;
    // The model name alone takes 64 KiB, so the whole file is passed over and the good capacity
    // line before it is lost as well.
    tree.write("BAT0",
        "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_CAPACITY=50\nPOWER_SUPPLY_MODEL_NAME="
            + std::string(64 * 1024, 'x') + "\n");
    // This file is small enough to be read; it is the number of 3000 digits that does not fit.
    tree.write(
        "BAT1", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_CYCLE_COUNT=" + std::string(3000, '9') + "\n");
    LinuxPowerSupplies supplies(tree.roots(), clock);
    const Views v = read(supplies);
    // Two batteries would also be merged into one entry, so the size alone does not show that BAT0
    // was left out. The missing Current Capacity checked last does, since BAT0 would have brought
    // its 50.
    ASSERT_EQ(v.smart->size(), 1u);
    // Only BAT1 was read, and its endless number is no number.
    EXPECT_FALSE(v.smart->front()->contains(QStringLiteral("CycleCount")));
    EXPECT_FALSE(v.sources->front()->contains(QStringLiteral("Current Capacity")));
}

} // namespace
