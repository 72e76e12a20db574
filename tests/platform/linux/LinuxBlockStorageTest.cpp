/*
 * Checks how the text of proc/diskstats, together with the device entries under sys/block, becomes
 * a list of disks with byte counters. The trees come either from recorded machines or from a
 * scratch directory the test writes; the storage object gets their roots and services() is
 * compared after counters() has reduced it to pairs of read and written bytes. Three outcomes are
 * kept apart: a failed lookup, an empty list, and a listed disk without statistics. Some tests
 * call services() repeatedly on one object, since it must follow a file that changes.
 */
#include <gtest/gtest.h>

#include "ScratchTree.h"
#include "TestSupport.h"
#include "platform/linux/LinuxBlockStorage.h"

namespace {

// Points all four roots into one recorded machine, so nothing is read from the computer running
// the test.
LinuxRoots fixtureRoots(const char* machine)
{
    const std::string root = testsupport::fixturePath(QString::fromUtf8(machine)).toStdString();
    return LinuxRoots {
        .proc = root + "/proc", .sys = root + "/sys", .dev = root + "/dev", .run = root + "/run"};
}

LinuxRoots scratchRoots(const ScratchTree& tree)
{
    return LinuxRoots {.proc = tree.path() + "/proc",
        .sys = tree.path() + "/sys",
        .dev = tree.path() + "/dev",
        .run = tree.path() + "/run"};
}

using Bytes = std::pair<uint64_t, uint64_t>;

// Read and written bytes of each service; nothing for a service without statistics.
std::vector<std::optional<Bytes>> counters(const std::vector<std::optional<PropertyDictionary>>& services)
{
    std::vector<std::optional<Bytes>> result;
    for (const auto& service : services) {
        // A service that is itself missing and one without a Statistics dictionary both end up as
        // an empty entry, which keeps the positions of the other disks.
        const auto statistics = service ? service->dictionary(QStringLiteral("Statistics")) : std::nullopt;
        if (!statistics) {
            result.emplace_back();
            continue;
        }
        // value() throws when a counter is absent, so a Statistics dictionary with only one of the
        // two figures fails the test instead of passing as zero.
        result.emplace_back(Bytes {statistics->number(QStringLiteral("Bytes (Read)")).value().uint64Value(),
            statistics->number(QStringLiteral("Bytes (Write)")).value().uint64Value()});
    }
    return result;
}

// The expected disks stand in the order services() returns them; the figures are written as
// sectors times 512 so they can be compared with the recording.
struct MachineCase {
    const char* machine;
    std::vector<std::optional<Bytes>> disks;
};

TEST(LinuxBlockStorageTest, ListsTheWholeHardwareDisksOfEachMachine)
{
    const MachineCase cases[] = {
        // nvme0n1 and the USB stick; partitions, the encrypted volume, snaps' loops and zram left out.
        {"laptop-hybrid",
            {Bytes {47389662ULL * 512, 88631744ULL * 512}, Bytes {28934ULL * 512, 4105ULL * 512}}},
        // The RAID members count, the RAID device and the network block device do not.
        {"desktop",
            {Bytes {201473926ULL * 512, 411229824ULL * 512}, Bytes {30561314ULL * 512, 6930936ULL * 512},
                Bytes {3104412ULL * 512, 2209816ULL * 512}, Bytes {3101996ULL * 512, 2209816ULL * 512},
                Bytes {72ULL * 512, 0}}},
        {"vm", {Bytes {3396834ULL * 512, 1892200ULL * 512}}},
    };
    for (const auto& c : cases) {
        LinuxBlockStorage storage(fixtureRoots(c.machine));
        const auto services = storage.services();
        ASSERT_TRUE(services) << c.machine;
        EXPECT_EQ(counters(*services), c.disks) << c.machine;
        // A second reading through the kept descriptor gives the same.
        EXPECT_EQ(counters(storage.services().value()), c.disks) << c.machine;
    }
}

TEST(LinuxBlockStorageTest, AMissingFileIsAFailedLookup)
{
    LinuxBlockStorage storage(LinuxRoots {.proc = "/nonexistent", .sys = "/nonexistent"});
    // No list at all, unlike an empty diskstats, which gives a list with no disks.
    EXPECT_FALSE(storage.services());
}

struct DiskstatsCase {
    const char* what;
    // A std::string rather than a C string, because one case contains NUL bytes and gives its
    // length of 12 explicitly.
    std::string text;
    std::vector<std::optional<Bytes>> disks;
};

TEST(LinuxBlockStorageTest, OddContentsGiveOnlyWhatCanBeRead)
{
    // After the device name, the third number is sectors read and the seventh sectors written: 10
    // and 20 give 5120 and 10240 bytes. A row that ends before the seventh, or has an unreadable
    // figure there, loses both counters but keeps its disk. In the wrapping case 36028797018963969
    // is 2^55 + 1, so times 512 it is 2^64 + 512, which leaves 512.
    const DiskstatsCase cases[] = {
        {"empty file", "", {}},
        {"no final newline", "   8 0 sda 1 0 10 0 1 0 20 0 0 0 0", {Bytes {5120, 10240}}},
        {"a row cut short is a disk without statistics", "8 0 sda 1 0 10 0 1\n8 16 sdb 1 0 2 0 1 0 4 0\n",
            {std::nullopt, Bytes {1024, 2048}}},
        {"garbage counters", "8 0 sda x y z w v u t s\n", {std::nullopt}},
        {"a counter beyond 64 bits", "8 0 sda 1 0 99999999999999999999999 0 1 0 4 0\n", {std::nullopt}},
        {"sectors times 512 wrap like the kernel's counters", "8 0 sda 1 0 36028797018963969 0 1 0 0 0\n",
            {Bytes {512, 0}}},
        {"lines without a device are skipped",
            "\n   \n8\n8 0\nx 0 sda 1 0 1 0 1 0 1 0\n8 0 sda 1 0 1 0 1 0 1 0\n", {Bytes {512, 512}}},
        {"tabs and carriage returns", "8\t0\tsda\t1\t0\t2\t0\t1\t0\t2\t0\r\n", {Bytes {1024, 1024}}},
        {"binary garbage", std::string("\0\xff\x01 8 0 \0sda", 12), {}},
        {"a name that would leave /sys/block", "8 0 ../block/sda 1 0 2 0 1 0 2 0\n8 1 . 1 0 2 0 1 0 2 0\n",
            {}},
        {"software devices even with a device link", "252 0 dm-0 1 0 2 0 1 0 2 0\n9 0 md0 1 0 2 0 1 0 2 0\n",
            {}},
    };
    for (const auto& c : cases) {
        ScratchTree tree;
        ASSERT_TRUE(tree.write(QStringLiteral("proc/diskstats"), c.text));
        // An empty uevent is enough to make the device directory exist. dm-0 and md0 get one too,
        // so their absence from the result must come from their names and not from a missing
        // device.
        for (const char* disk : {"sda", "sdb", "dm-0", "md0"})
            ASSERT_TRUE(
                tree.write(QStringLiteral("sys/block/%1/device/uevent").arg(QLatin1String(disk)), ""));
        LinuxBlockStorage storage(scratchRoots(tree));
        const auto services = storage.services();
        ASSERT_TRUE(services) << c.what;
        EXPECT_EQ(counters(*services), c.disks) << c.what;
    }
}

TEST(LinuxBlockStorageTest, AnOversizedFileIsAFailedLookup)
{
    ScratchTree tree;
    std::string text;
    // Stops with the first row that takes the text past 4 MiB. The rows are valid but name only a
    // loop device, so a file that was accepted would give an empty list; the missing list shows
    // that the size was refused.
    while (text.size() <= 4 * 1024 * 1024)
        text += "   7       0 loop0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    ASSERT_TRUE(tree.write(QStringLiteral("proc/diskstats"), text));
    LinuxBlockStorage storage(scratchRoots(tree));
    EXPECT_FALSE(storage.services());
}

TEST(LinuxBlockStorageTest, ADiskThatDisappearsBetweenReadingsIsNoLongerListed)
{
    ScratchTree tree;
    ASSERT_TRUE(tree.write(QStringLiteral("sys/block/sda/device/uevent"), ""));
    ASSERT_TRUE(tree.write(QStringLiteral("sys/block/sdb/device/uevent"), ""));
    ASSERT_TRUE(tree.write(QStringLiteral("proc/diskstats"),
        "8 0 sda 1 0 2 0 1 0 2 0 0 0 0\n8 16 sdb 1 0 4 0 1 0 4 0 0 0 0\n8 17 sdb1 1 0 4 0 1 0 4 0 0 0 0\n"));
    // One object serves all three readings, so whatever it keeps from one must not show in the
    // next.
    LinuxBlockStorage storage(scratchRoots(tree));
    EXPECT_EQ(storage.services().value().size(), 2u);

    // Three rows shrink to one and sda's sectors read rise from 2 to 6; 6 * 512 = 3072 proves that
    // the current text was read, with nothing left over from the longer one.
    ASSERT_TRUE(tree.write(QStringLiteral("proc/diskstats"), "8 0 sda 1 0 6 0 1 0 2 0 0 0 0\n"));
    ASSERT_TRUE(tree.remove(QStringLiteral("sys/block/sdb/device/uevent")));
    EXPECT_EQ(counters(storage.services().value()), (std::vector<std::optional<Bytes>> {Bytes {3072, 1024}}));

    ASSERT_TRUE(tree.write(QStringLiteral("proc/diskstats"), ""));
    // value() would throw on a failed lookup, so this also shows that a file gone empty still
    // counts as read.
    EXPECT_EQ(storage.services().value().size(), 0u);
}

} // namespace
