/*
 * Checks what the GPU reader reports for each DRM card: a model name and, where the driver has
 * usable counters, utilisation and memory in use. Recorded trees are read in place when nothing
 * changes, and through a TreeCopy when the test rewrites files between readings. For the Intel
 * cards utilisation comes from the difference between two readings, so one reader object must live
 * through the whole series, with the fake clock advanced and the counter file rewritten before
 * each call of services(). A card that cannot be read keeps its place in the list as an empty
 * entry.
 */
#include "platform/linux/LinuxGpuAccelerators.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "FakeClock.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Services = std::vector<std::optional<PropertyDictionary>>;

PropertyNumber n(int64_t v)
{
    return PropertyNumber::fromInt(v);
}

LinuxRoots rootsAt(const std::string& root)
{
    // Only sys is set, as everything these tests provide for a card lies below it.
    return LinuxRoots {.sys = root + "/sys"};
}

std::string fixture(const char* name)
{
    return testsupport::fixturePath(QString::fromUtf8(name)).toStdString();
}

// Builds an expected card. Without statistics the key is left out altogether, which does not
// compare equal to a card with an empty statistics dictionary.
PropertyDictionary card(const char* model, std::optional<PropertyDictionary> statistics = std::nullopt)
{
    PropertyDictionary d;
    d.set(QStringLiteral("model"), model);
    if (statistics)
        d.set(QStringLiteral("PerformanceStatistics"), *statistics);
    return d;
}

// Replaces the whole file and creates missing directories. A path through a card's link changes
// the device directory behind it.
void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The DRM part of a recorded tree, copied where the test may change it.
class TreeCopy {
public:
    explicit TreeCopy(const char* name)
    {
        // Both parts keep their places relative to each other and links are copied as links, so
        // relative links between class and device directories lead to the copy, where the test's
        // writes land.
        for (const char* part : {"sys/class/drm", "sys/devices/pci0000:00"}) {
            fs::create_directories(root() / part);
            fs::copy(fs::path(fixture(name)) / part, root() / part,
                fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        }
    }
    fs::path root() const { return fs::path(m_dir.path().toStdString()); }
    fs::path card(const char* name) const { return root() / "sys/class/drm" / name; }
    LinuxRoots roots() const { return rootsAt(root().string()); }

private:
    // Deletes the tree together with the object, so a TreeCopy is declared before the reader that
    // uses it.
    QTemporaryDir m_dir;
};

TEST(LinuxGpuAcceleratorsTest, DesktopCardsWithoutWakingTheSleepingOne)
{
    FakeClock clock;
    LinuxGpuAccelerators gpus(rootsAt(fixture("desktop")), clock);
    // card0: busy share and VRAM + GTT in use; no key for the totals, which are capacities.
    // card1 is runtime-suspended: its recorded counters (99 %, 8 GiB) must not be read.
    const Services expected {
        card("AMD Radeon RX 6800 XT",
            PropertyDictionary()
                .set(QStringLiteral("Device Utilization %"), n(37))
                .set(QStringLiteral("In use system memory"),
                    PropertyNumber::fromUInt(2147483648ULL + 134217728ULL))),
        card("AMD GPU", PropertyDictionary().set(QStringLiteral("Device Utilization %"), n(0))),
    };
    // The suspended card is still listed, with 0 % and no memory figure. For card0, 2 GiB of VRAM
    // and 128 MiB of GTT add up to one figure.
    EXPECT_EQ(gpus.services(), expected);
}

TEST(LinuxGpuAcceleratorsTest, NoDrmClassIsNoCard)
{
    FakeClock clock;
    LinuxGpuAccelerators gpus(rootsAt(fixture("vm")), clock);
    // The result is a list without cards, not a failed lookup.
    EXPECT_EQ(gpus.services(), Services {});
}

// The i915 card of the laptop over a series of readings: utilisation is the share of each
// interval spent outside RC6.
TEST(LinuxGpuAcceleratorsTest, UtilisationFromRc6Residency)
{
    // The steps are one continuous story: each is compared with the state its predecessors left,
    // so they cannot be reordered or run alone.
    struct Step {
        const char* name;
        double after; // seconds since the previous reading
        std::string residencyMs;
        const char* runtimeStatus;
        // Empty means that the utilisation must be absent, which is different from 0.
        std::optional<double> utilisation;
    };
    // The figure is 100 * (1 - residency gained / time passed). In the second step 4818023 -
    // 4816523 = 1500 ms of 2000 ms gives 25. With clock skew 2000 ms in 1000 ms would give -100
    // and is held at 0. A 50 ms interval gives no figure but still moves the baseline: the next
    // step counts 4821530 - 4821030 = 500 ms of 1000 ms, hence 50. Garbage and sleep discard the
    // baseline, so the reading after them has nothing to compare with.
    const Step steps[] = {
        {"a first reading has nothing to compare with", 0, "4816523", "active", std::nullopt},
        {"1.5 s of 2 s in RC6", 2, "4818023", "active", 25.0},
        {"idle all along", 1, "4819023", "active", 0.0},
        {"never in RC6", 4, "4819023", "active", 100.0},
        {"more residency than time (clock skew) is idle", 1, "4821023", "active", 0.0},
        {"too short an interval", 0.05, "4821030", "active", std::nullopt},
        {"the baseline moved on regardless", 1, "4821530", "active", 50.0},
        {"a counter that went back", 1, "10", "active", std::nullopt},
        {"counting from the new value", 1, "510", "active", 50.0},
        {"garbage in the counter", 1, "lots\n", "active", std::nullopt},
        {"after garbage, a first reading again", 1, "1510", "active", std::nullopt},
        {"asleep: no work and no touching", 1, "999999", "suspended", 0.0},
        {"waking up starts over", 1, "2510", "active", std::nullopt},
        {"and goes on", 1, "3010", "active", 50.0},
        {"resuming counts as asleep", 1, "3010", "resuming", 0.0},
        {"unreadable power state text counts as asleep", 1, "3010", "\x01\x02", 0.0},
        {"without runtime power management", 1, "4010", "unsupported", std::nullopt},
        {"which is awake", 1, "4510", "unsupported", 50.0},
    };
    TreeCopy tree("laptop-hybrid");
    FakeClock clock;
    // Created once outside the loop, because the previous residency and time are remembered in
    // this object.
    LinuxGpuAccelerators gpus(tree.roots(), clock);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Time, counter and power state are all set before services() is called, so that the
        // reading sees them as one moment.
        clock.advance(step.after);
        write(tree.card("card0") / "gt/gt0/rc6_residency_ms", step.residencyMs);
        write(tree.card("card0") / "device/power/runtime_status", std::string(step.runtimeStatus) + "\n");
        const auto services = gpus.services();
        ASSERT_TRUE(services);
        ASSERT_EQ(services->size(), 1u);
        ASSERT_TRUE(services->front());
        const PropertyDictionary& properties = *services->front();
        EXPECT_EQ(properties.string(QStringLiteral("model")), QStringLiteral("Intel GPU"));
        const auto statistics = properties.dictionary(QStringLiteral("PerformanceStatistics"));
        const auto utilisation
            = statistics ? statistics->number(QStringLiteral("Device Utilization %")) : std::nullopt;
        // Whether there is a figure is compared first; a missing one where a number is expected
        // ends the series here.
        ASSERT_EQ(utilisation.has_value(), step.utilisation.has_value());
        if (utilisation) {
            EXPECT_NEAR(utilisation->doubleValue(), *step.utilisation, 1e-9);
        }
    }
}

TEST(LinuxGpuAcceleratorsTest, OlderI915AndXeResidencyFiles)
{
    struct Case {
        const char* name;
        const char* driver;
        const char* file; // relative to the card
    };
    const Case cases[] = {
        {"i915 before per-GT files", "i915", "power/rc6_residency_ms"},
        {"xe", "xe", "device/tile0/gt0/gtidle/idle_residency_ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeCopy tree("laptop-hybrid");
        // The recorded residency files are cleared away, so the figure can only come from the file
        // this case writes.
        fs::remove_all(tree.card("card0") / "gt");
        fs::remove(tree.card("card0") / "power/rc6_residency_ms");
        // The device keeps its Intel vendor id while the driver name changes, so the case selects
        // the driver by this file alone.
        write(
            tree.card("card0") / "device/uevent", std::string("DRIVER=") + c.driver + "\nPCI_ID=8086:7D55\n");
        FakeClock clock;
        LinuxGpuAccelerators gpus(tree.roots(), clock);
        write(tree.card("card0") / c.file, "1000\n");
        // The result is not needed: this call sets the baseline of 1000 ms. Two seconds later the
        // counter stands at 2500, so 1500 of 2000 ms were idle and 25 % is left.
        gpus.services();
        clock.advance(2);
        write(tree.card("card0") / c.file, "2500\n");
        const auto services = gpus.services();
        const auto statistics = services->front()->dictionary(QStringLiteral("PerformanceStatistics"));
        ASSERT_TRUE(statistics);
        EXPECT_EQ(
            statistics->number(QStringLiteral("Device Utilization %")), PropertyNumber::fromDouble(25.0));
    }
}

TEST(LinuxGpuAcceleratorsTest, WhatEachCardGivesOnOddInput)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>>
            files; // relative to card0's device, replacing the recording
        // An empty dictionary here is a card that was read but has nothing to tell; an empty
        // optional would be a card that could not be read.
        std::optional<PropertyDictionary> expected;
    };
    const auto busy
        = [](int64_t v) { return PropertyDictionary().set(QStringLiteral("Device Utilization %"), n(v)); };
    // The recording holds 2147483648 bytes of VRAM and 134217728 of GTT, together 2281701376.
    // 18446744073709551616 is 2^64 and does not fit, so only the VRAM counts. In the next case
    // both values fit but their sum does not, and the memory figure is dropped while the 37 %
    // stays. With virtio-pci the recorded product name is still in the tree, yet the driver's name
    // becomes the model and no statistics appear.
    const Case cases[] = {
        {"garbage busy share and memory",
            {{"gpu_busy_percent", "37%\n"}, {"mem_info_vram_used", "\n"}, {"mem_info_gtt_used", "x"}},
            card("AMD Radeon RX 6800 XT")},
        {"a negative busy share is passed on for the reader to raise", {{"gpu_busy_percent", "-3\n"}},
            card("AMD Radeon RX 6800 XT",
                busy(-3).set(
                    QStringLiteral("In use system memory"), PropertyNumber::fromUInt(2281701376ULL)))},
        {"memory of one kind only", {{"mem_info_gtt_used", "18446744073709551616\n"}},
            card("AMD Radeon RX 6800 XT",
                busy(37).set(
                    QStringLiteral("In use system memory"), PropertyNumber::fromUInt(2147483648ULL)))},
        {"a sum beyond 64 bits is no figure",
            {{"mem_info_vram_used", "18446744073709551615\n"}, {"mem_info_gtt_used", "1\n"}},
            card("AMD Radeon RX 6800 XT", busy(37))},
        {"a blank product name falls back to the maker", {{"product_name", " \n"}},
            card("AMD GPU",
                busy(37).set(
                    QStringLiteral("In use system memory"), PropertyNumber::fromUInt(2281701376ULL)))},
        {"a driver we have no counters for", {{"uevent", "DRIVER=virtio-pci\nPCI_ID=1AF4:1050\n"}},
            card("virtio-pci")},
        {"no driver and no maker: no model", {{"uevent", "PCI_ID=zzzz:1050\n"}}, PropertyDictionary()},
        {"an empty device uevent", {{"uevent", ""}}, PropertyDictionary()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so files not named in it keep their recorded contents and no
        // case inherits from another.
        TreeCopy tree("desktop");
        for (const auto& [file, text] : c.files)
            write(tree.card("card0") / "device" / file, text);
        FakeClock clock;
        LinuxGpuAccelerators gpus(tree.roots(), clock);
        const auto services = gpus.services();
        ASSERT_TRUE(services);
        ASSERT_EQ(services->size(), 2u);
        EXPECT_EQ(services->front(), c.expected);
    }
}

TEST(LinuxGpuAcceleratorsTest, ACardWhoseDeviceIsGoneCannotBeRead)
{
    TreeCopy tree("desktop");
    // Removes just the link; the device directory stays in the tree but can no longer be reached
    // through card0.
    fs::remove(tree.card("card0") / "device");
    FakeClock clock;
    LinuxGpuAccelerators gpus(tree.roots(), clock);
    const auto services = gpus.services();
    ASSERT_EQ(services->size(), 2u);
    // The entry stays, empty, so that the list still has one place per card and the second card is
    // unaffected.
    EXPECT_EQ(services->front(), std::nullopt);
    EXPECT_TRUE(services->back());
}

TEST(LinuxGpuAcceleratorsTest, CardsComeAndGoInNumberOrder)
{
    TreeCopy tree("desktop");
    FakeClock clock;
    LinuxGpuAccelerators gpus(tree.roots(), clock);
    ASSERT_EQ(gpus.services()->size(), 2u);

    // The new links sit in the same directory as the old ones, so the same target text leads to
    // the same device. The target of card0 has to be read before card0 is removed below.
    fs::create_directory_symlink(fs::read_symlink(tree.card("card0")), tree.card("card10"));
    fs::create_directory_symlink(fs::read_symlink(tree.card("card1")), tree.card("card2"));
    fs::remove(tree.card("card0"));
    const auto services = gpus.services();
    ASSERT_EQ(services->size(), 3u);
    // Sorted by number the cards are 1, 2, 10; sorted as text card10 would come before card2 and
    // the named card would not be last.
    EXPECT_EQ(services->at(0)->string(QStringLiteral("model")), QStringLiteral("AMD GPU")); // card1
    EXPECT_EQ(services->at(1)->string(QStringLiteral("model")), QStringLiteral("AMD GPU")); // card2
    EXPECT_EQ(
        services->at(2)->string(QStringLiteral("model")), QStringLiteral("AMD Radeon RX 6800 XT")); // card10
}

TEST(LinuxGpuAcceleratorsTest, DeviceUeventIdentity)
{
    struct Case {
        const char* text;
        std::string_view driver;
        std::optional<uint16_t> vendor;
    };
    // The vendor is the hexadecimal part before the colon and must fit 16 bits: 10000 is one digit
    // too many. Without a colon, or with a sign, there is no vendor. The keys may come in either
    // order, and the last line needs no newline.
    const Case cases[] = {
        {"DRIVER=amdgpu\nPCI_ID=1002:73BF\n", "amdgpu", 0x1002},
        {"PCI_ID=8086:46a6\nDRIVER=i915", "i915", 0x8086},
        {"DRIVER=\nPCI_ID=10000:0001\n", "", std::nullopt},
        {"PCI_ID=8086\n", "", std::nullopt},
        {"PCI_ID=-1:0\n", "", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto identity = LinuxGpuAccelerators::parseDeviceUevent(c.text);
        EXPECT_EQ(identity.driver, c.driver);
        EXPECT_EQ(identity.pciVendor, c.vendor);
    }
}

} // namespace
