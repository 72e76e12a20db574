/*
 * Checks how Linux thermal zones are offered through an interface of clients, services and events.
 * The usual path is to create a client, set what it matches, copy its services, and ask each
 * service for its Product and a temperature event; readAll() walks it and returns name and
 * temperature pairs. Recorded trees serve the plain cases, a SysfsTree those that change or break
 * files. The list of services and the reading of a temperature are separate steps, so a zone can
 * fail or vanish between them.
 */
#include <gtest/gtest.h>

#include "SysfsTree.h"
#include "platform/linux/LinuxHidThermal.h"

namespace {

struct Reading {
    std::optional<QString> product;
    std::optional<double> celsius;

    bool operator==(const Reading&) const = default;
};

// Lets gtest print a mismatch as names and temperatures instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Reading& reading)
{
    return out << (reading.product ? reading.product->toStdString() : "(none)") << " = "
               << (reading.celsius ? std::to_string(*reading.celsius) : "(none)");
}

// Every service of a client matched to the temperature sensors, as the thermal reader sees it.
std::vector<Reading> readAll(LinuxHidThermal& api)
{
    const HidThermalApi::Handle client = api.createClient();
    api.setMatching(
        client, {{QStringLiteral("PrimaryUsagePage"), 0xFF00}, {QStringLiteral("PrimaryUsage"), 5}});
    std::vector<Reading> readings;
    // A failed lookup is treated as a list without services, so the caller gets no readings in
    // either case.
    for (const HidThermalApi::Handle& service :
        api.copyServices(client).value_or(std::vector<HidThermalApi::Handle> {})) {
        Reading reading;
        // A missing product or event leaves its field empty and the service stays in the result,
        // so tests can address zones by position.
        if (const auto product = api.copyProperty(service, QStringLiteral("Product")))
            reading.product = std::get<QString>(*product);
        if (const auto event = api.copyEvent(service, 15, 0, 0))
            reading.celsius = api.getFloatValue(event, 0xF0000);
        // The field asked for above, 0xF0000, is the event type 15 shifted left by 16 bits.
        readings.push_back(reading);
    }
    return readings;
}

TEST(LinuxHidThermal, OffersOnlyTheZonesThatAreNoHwmonChip)
{
    LinuxHidThermal api(fixtureRoots(QStringLiteral("laptop-hybrid")));

    // acpitz and iwlwifi_1 have their own hwmon device, pch_cannonlake is a hwmon chip by name.
    EXPECT_EQ(readAll(api),
        (std::vector<Reading> {{QStringLiteral("Sensor INT3400 Thermal"), 20},
            {QStringLiteral("CPU TCPU"), 53}, {QStringLiteral("CPU x86_pkg_temp"), 54},
            {QStringLiteral("Ambient TSKN"), 36}}));
}

TEST(LinuxHidThermal, MachinesWithoutZonesOfferNoService)
{
    for (const char* machine : {"desktop", "vm"}) {
        LinuxHidThermal api(fixtureRoots(QString::fromLatin1(machine)));
        const auto client = api.createClient();
        // A client is handed out even where there are no zones; its service list is then present
        // but empty.
        ASSERT_TRUE(client) << machine;
        EXPECT_EQ(api.copyServices(client), std::vector<HidThermalApi::Handle> {}) << machine;
    }
}

TEST(LinuxHidThermal, OtherMatchingOrEventsOrFieldsFindNothing)
{
    LinuxHidThermal api(fixtureRoots(QStringLiteral("laptop-hybrid")));
    const auto client = api.createClient();
    // No matching has been set yet, and the client already lists services.
    const auto all = api.copyServices(client);
    ASSERT_TRUE(all && !all->empty());

    EXPECT_FALSE(api.copyEvent(all->front(), 3, 0, 0));
    const auto event = api.copyEvent(all->front(), 15, 0, 0);
    ASSERT_TRUE(event);
    // An unknown field gives 0 rather than an error, so the value alone does not tell it from a
    // reading of 0 degrees.
    EXPECT_EQ(api.getFloatValue(event, 0x30000), 0);
    EXPECT_FALSE(api.copyProperty(all->front(), QStringLiteral("Transport")));
    // Without a client there is no list at all, whereas the unmatched usage page below gives an
    // empty one.
    EXPECT_FALSE(api.copyServices(nullptr));

    api.setMatching(
        client, {{QStringLiteral("PrimaryUsagePage"), 0xFF0C}, {QStringLiteral("PrimaryUsage"), 5}});
    EXPECT_EQ(api.copyServices(client), std::vector<HidThermalApi::Handle> {});
}

TEST(LinuxHidThermal, EachEventReadsTheZoneAnew)
{
    const SysfsTree tree(QStringLiteral("laptop-hybrid"));
    LinuxHidThermal api(tree.roots());
    const std::string temp = "sys/devices/virtual/thermal/thermal_zone5/temp";

    // The file holds thousandths of a degree: 61000 reads as 61. Position 2 is the x86_pkg_temp
    // zone in the order the first test establishes.
    tree.write(temp, "61000");
    EXPECT_EQ(readAll(api)[2], (Reading {QStringLiteral("CPU x86_pkg_temp"), 61}));

    // The whole text must be a plain integer: "61 C" and "1e3" begin with digits and still give no
    // temperature.
    for (const char* garbage : {"", "-", "61 C", "1e3"}) {
        tree.write(temp, garbage);
        EXPECT_EQ(readAll(api)[2].celsius, std::nullopt) << garbage;
    }
    tree.breakAttribute(temp);
    EXPECT_EQ(readAll(api)[2].celsius, std::nullopt);
    tree.remove(temp);
    EXPECT_EQ(readAll(api)[2].celsius, std::nullopt);
    EXPECT_EQ(readAll(api)[3].celsius, 36); // the other zones still read
}

TEST(LinuxHidThermal, AZoneThatVanishesAfterTheListGivesNoEvent)
{
    const SysfsTree tree(QStringLiteral("laptop-hybrid"));
    LinuxHidThermal api(tree.roots());
    const auto client = api.createClient();
    const auto services = api.copyServices(client);
    // Fixes the length before positions 1 and 2 are used; position 1 is the zone removed next.
    ASSERT_EQ(services->size(), 4u);

    tree.remove("sys/devices/virtual/thermal/thermal_zone3");

    // The handle from the earlier list can still be passed in; it merely yields no event, and its
    // neighbour goes on working.
    EXPECT_FALSE(api.copyEvent((*services)[1], 15, 0, 0));
    EXPECT_TRUE(api.copyEvent((*services)[2], 15, 0, 0));
}

TEST(LinuxHidThermal, AZoneWithoutAReadableTypeHasNoProduct)
{
    const SysfsTree tree(QStringLiteral("laptop-hybrid"));
    // Broken before the reader is created, so it never sees the zone's type. The zone is listed
    // regardless and keeps its 36 degrees.
    tree.breakAttribute("sys/devices/virtual/thermal/thermal_zone6/type");
    LinuxHidThermal api(tree.roots());

    EXPECT_EQ(readAll(api).back(), (Reading {std::nullopt, 36}));
}

TEST(LinuxHidThermal, ProductPutsTheClassWordInFrontOfTheType)
{
    // The type follows the class word unchanged, in its own case. The naming does not depend on
    // whether a zone is offered: acpitz gets a name here although the laptop's zone of that type
    // is left out of the list.
    const std::vector<std::pair<const char*, const char*>> cases {
        {"x86_pkg_temp", "CPU x86_pkg_temp"},
        {"cpu-thermal", "CPU cpu-thermal"},
        {"soc_dts0", "CPU soc_dts0"},
        {"B0D4", "CPU B0D4"},
        {"gpu-thermal", "GPU gpu-thermal"},
        {"nvme", "SSD nvme"},
        {"BAT0", "Battery BAT0"},
        {"acpitz", "Ambient acpitz"},
        {"TSKN", "Ambient TSKN"},
        {"TAMB", "Ambient TAMB"},
        {"iwlwifi_1", "Ambient iwlwifi_1"},
        {"pch_cannonlake", "Chipset pch_cannonlake"},
        {"TMEM", "Memory TMEM"},
        {"INT3400 Thermal", "Sensor INT3400 Thermal"},
        {"SEN1", "Sensor SEN1"},
    };
    for (const auto& [type, product] : cases)
        EXPECT_EQ(LinuxHidThermal::productName(type), QString::fromLatin1(product)) << type;
}

} // namespace
