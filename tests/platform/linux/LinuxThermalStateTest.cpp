/*
 * Checks the level that LinuxThermalState::read() derives from a sysfs tree: 0 when nothing is
 * reached, 1 for an active trip, 2 for a passive trip or a max alarm, 3 for a hot or critical trip
 * or a crit alarm. Recorded machines and a missing tree come first, then a table of small trees
 * written file by file. The last test keeps one reader over one tree and changes files between
 * reads, so a level kept from an earlier read would show.
 */
#include <gtest/gtest.h>

#include "SysfsTree.h"
#include "platform/linux/LinuxThermalState.h"

namespace {

TEST(LinuxThermalState, RecordedMachinesAreNominal)
{
    // The laptop's package zone has unused trips at 0 °C; nothing else is reached.
    for (const char* machine : {"laptop-hybrid", "desktop", "vm"})
        EXPECT_EQ(LinuxThermalState(fixtureRoots(QString::fromLatin1(machine))).read(), 0) << machine;
    // A missing tree counts as nothing reached and gives the same 0 as a cool machine.
    EXPECT_EQ(LinuxThermalState(LinuxRoots {.proc = "/nonexistent", .sys = "/nonexistent"}).read(), 0);
}

struct StateCase {
    const char* what;
    // Path below the tree's root, then the text stored there. Temperatures are in millidegrees
    // Celsius, so 60000 is 60 °C.
    std::vector<std::pair<std::string, std::string>> files;
    int64_t expected;
};

TEST(LinuxThermalState, TheHighestReachedTripOrRaisedAlarmWins)
{
    const std::string zone = "sys/class/thermal/thermal_zone0/";
    const std::string other = "sys/class/thermal/thermal_zone1/";
    const std::string chip = "sys/class/hwmon/hwmon0/";
    // A trip is reached when the zone is at or above it: at 60000 the active trip of 60000 counts
    // and those of 70000 and 90000 do not, which gives 1. Trips at 0 or below, unknown types and
    // unreadable numbers are passed over without hiding the zone's other trips: a critical trip of
    // "x" still leaves the active one at 50000 to give 1.
    const std::vector<StateCase> cases {
        {"below every trip",
            {{zone + "temp", "50000"}, {zone + "trip_point_0_type", "active"},
                {zone + "trip_point_0_temp", "60000"}, {zone + "trip_point_1_type", "passive"},
                {zone + "trip_point_1_temp", "90000"}},
            0},
        {"active reached",
            {{zone + "temp", "60000"}, {zone + "trip_point_0_type", "active"},
                {zone + "trip_point_0_temp", "60000"}, {zone + "trip_point_1_type", "active"},
                {zone + "trip_point_1_temp", "70000"}, {zone + "trip_point_2_type", "passive"},
                {zone + "trip_point_2_temp", "90000"}},
            1},
        {"passive reached",
            {{zone + "temp", "91000"}, {zone + "trip_point_0_type", "passive"},
                {zone + "trip_point_0_temp", "90000"}},
            2},
        {"hot reached",
            {{zone + "temp", "99000"}, {zone + "trip_point_0_type", "hot"},
                {zone + "trip_point_0_temp", "98000"}},
            3},
        {"critical reached",
            {{zone + "temp", "105000"}, {zone + "trip_point_0_type", "critical"},
                {zone + "trip_point_0_temp", "105000"}},
            3},
        {"unused trips at 0 and below",
            {{zone + "temp", "54000"}, {zone + "trip_point_0_type", "passive"},
                {zone + "trip_point_0_temp", "0"}, {zone + "trip_point_1_type", "critical"},
                {zone + "trip_point_1_temp", "-274000"}},
            0},
        {"unknown trip type",
            {{zone + "temp", "54000"}, {zone + "trip_point_0_type", "warm"},
                {zone + "trip_point_0_temp", "40000"}},
            0},
        {"zone temperature unreadable",
            {{zone + "temp", "n/a"}, {zone + "trip_point_0_type", "critical"},
                {zone + "trip_point_0_temp", "1000"}},
            0},
        {"trip temperature unreadable",
            {{zone + "temp", "54000"}, {zone + "trip_point_0_type", "critical"},
                {zone + "trip_point_0_temp", "x"}, {zone + "trip_point_1_type", "active"},
                {zone + "trip_point_1_temp", "50000"}},
            1},
        {"highest zone wins",
            {{zone + "temp", "60000"}, {zone + "trip_point_0_type", "active"},
                {zone + "trip_point_0_temp", "55000"}, {other + "temp", "96000"},
                {other + "trip_point_0_type", "passive"}, {other + "trip_point_0_temp", "95000"}},
            2},
        {"crit alarm", {{chip + "name", "coretemp"}, {chip + "temp1_crit_alarm", "1"}}, 3},
        {"max alarm", {{chip + "name", "nct6798"}, {chip + "temp2_max_alarm", "1"}}, 2},
        {"alarms down",
            {{chip + "name", "coretemp"}, {chip + "temp1_crit_alarm", "0"}, {chip + "temp2_max_alarm", "0"}},
            0},
        {"alarm unreadable", {{chip + "name", "coretemp"}, {chip + "temp1_crit_alarm", "yes"}}, 0},
        {"alarm above active trip",
            {{zone + "temp", "60000"}, {zone + "trip_point_0_type", "active"},
                {zone + "trip_point_0_temp", "55000"}, {chip + "name", "nct6798"},
                {chip + "temp2_max_alarm", "1"}},
            2},
    };
    for (const StateCase& c : cases) {
        // A fresh tree per case keeps files of an earlier case, such as a raised alarm, out of the
        // next.
        SysfsTree tree;
        for (const auto& [file, text] : c.files)
            tree.write(file, text);
        EXPECT_EQ(LinuxThermalState(tree.roots()).read(), c.expected) << c.what;
    }
}

TEST(LinuxThermalState, EveryReadTakesTheCurrentTemperatures)
{
    const SysfsTree tree(QStringLiteral("laptop-hybrid"));
    const LinuxThermalState state(tree.roots());
    const std::string tcpu = "sys/devices/virtual/thermal/thermal_zone3/temp";
    const std::string skin = "sys/devices/virtual/thermal/thermal_zone6/temp";
    const std::string coretemp = "sys/devices/platform/coretemp.0/hwmon/hwmon4/temp1_crit_alarm";
    EXPECT_EQ(state.read(), 0);

    // Each step raises a source of a higher level and leaves the lower ones raised, so the results
    // climb from 1 to 3.
    tree.write(skin, "46000");
    EXPECT_EQ(state.read(), 1);
    tree.write(tcpu, "96000");
    EXPECT_EQ(state.read(), 2);
    tree.write(coretemp, "1");
    EXPECT_EQ(state.read(), 3);

    // With the alarm unreadable and one zone's temperature gone, the skin zone still at 46000 is
    // what counts: the level falls back to 1 and neither stays at 3 nor drops to 0.
    tree.breakAttribute(coretemp);
    tree.remove(tcpu);
    EXPECT_EQ(state.read(), 1);
}

} // namespace
