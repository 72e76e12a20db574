/*
 * Checks a sysctl backend that answers macOS-style names such as hw.model from Linux proc and sys
 * files. A test points the backend at a recorded machine tree or at a scratch tree it fills
 * itself, asks for a name, and compares the bytes or the refusal it gets back. Lookups go through
 * byName, where an empty buffer asks for the size and a filled one receives the value, so width
 * and failure are tested along with content. The parsing and grading steps are also called
 * directly as static functions, mostly from case tables, to reach malformed input and thresholds
 * without files.
 */
#include "platform/linux/LinuxSysctl.h"

#include "ScratchTree.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <variant>

namespace {

// Puts all four roots below one base, so that a test's answers come from its tree and not from the
// machine running it. The folders need not exist, and some tests rely on that to stand for absent
// files.
LinuxRoots rootsAt(const std::string& base)
{
    return {.proc = base + "/proc", .sys = base + "/sys", .dev = base + "/dev", .run = base + "/run"};
}

LinuxRoots fixtureRoots(const char* tree)
{
    return rootsAt(testsupport::fixturePath(QString::fromLatin1(tree)).toStdString());
}

// Keeps the memory reader and the sysctl object that is built from it together for one test.
// Members are initialised in the order they are declared, so meminfo has to stay above sysctl,
// whose constructor is handed it.
struct Backend {
    explicit Backend(const LinuxRoots& roots, LinuxSysctl::MibReader mibReader = {})
        : meminfo(roots)
        , sysctl(roots, meminfo, std::move(mibReader))
    {
    }
    LinuxMeminfo meminfo;
    LinuxSysctl sysctl;
};

// Reads a string in two calls, as a sysctl caller does: an empty buffer gives the size, then a
// buffer of exactly that size takes the value. The size counts the ending zero byte, so a
// 14-character name reports 15, and a differing second length or a missing terminator gives
// nothing.
std::optional<std::string> text(Sysctl& sysctl, std::string_view name)
{
    const auto size = sysctl.byName(name, {});
    if (!size)
        return std::nullopt;
    std::vector<std::byte> buffer(*size);
    const auto length = sysctl.byName(name, buffer);
    if (!length || *length != *size || buffer.back() != std::byte {0})
        return std::nullopt;
    // Copying stops at the first zero byte, so a stray one inside the value would shorten the text
    // and fail the caller's comparison.
    return std::string(reinterpret_cast<const char*>(buffer.data()));
}

// Reads a value only if it is exactly as wide as T. A failed read is an empty optional, which
// never equals sizeof(T), so refusals and wrong widths both end as nothing; a 4-byte count read as
// uint64_t is rejected too.
template<typename T> std::optional<T> number(Sysctl& sysctl, std::string_view name)
{
    std::array<std::byte, sizeof(T)> buffer {};
    if (sysctl.byName(name, buffer) != sizeof(T))
        return std::nullopt;
    T value {};
    std::memcpy(&value, buffer.data(), sizeof(T)); // the test machines are little-endian
    return value;
}

using Expected = std::variant<std::monostate, std::string, int32_t, uint64_t>; // monostate: the read fails

// The alternative held by value decides how the name is read and at which width. An expected value
// written as {} is the first alternative, monostate, and so means that the lookup must fail.
struct NameCase {
    const char* tree;
    const char* name;
    Expected value;
};

class LinuxSysctlFixtureTest : public testing::TestWithParam<NameCase> { };

TEST_P(LinuxSysctlFixtureTest, ReadsTheNamedValue)
{
    const NameCase& c = GetParam();
    Backend backend(fixtureRoots(c.tree));
    if (std::holds_alternative<std::monostate>(c.value)) {
        // The empty buffer only asks for the size, so a refusal here means the name has no value,
        // not that the buffer was too small.
        EXPECT_FALSE(backend.sysctl.byName(c.name, {}).has_value());
    } else if (const auto* s = std::get_if<std::string>(&c.value)) {
        EXPECT_EQ(text(backend.sysctl, c.name), *s);
    } else if (const auto* i = std::get_if<int32_t>(&c.value)) {
        EXPECT_EQ(number<int32_t>(backend.sysctl, c.name), *i);
    } else {
        EXPECT_EQ(number<uint64_t>(backend.sysctl, c.name), std::get<uint64_t>(c.value));
    }
}

// The laptop's two levels of 8 add up to its 16 processors, and asking for level 2 fails because
// levels count from 0. Memory sizes are given in kB and multiplied as uint64_t, since 15999876 *
// 1024 is 16383873024 and does not fit 32 bits.
INSTANTIATE_TEST_SUITE_P(Trees, LinuxSysctlFixtureTest,
    testing::Values(
        NameCase {"laptop-hybrid", "machdep.cpu.brand_string", "12th Gen Intel(R) Core(TM) i7-1260P"},
        NameCase {"laptop-hybrid", "hw.model", "NoteBook 14 G9"},
        NameCase {"laptop-hybrid", "hw.memsize", uint64_t {15999876} * 1024},
        // The efficiency cores carry the highest numbers, so they are level 0.
        NameCase {"laptop-hybrid", "hw.nperflevels", int32_t {2}},
        NameCase {"laptop-hybrid", "hw.perflevel0.name", "Efficiency"},
        NameCase {"laptop-hybrid", "hw.perflevel0.logicalcpu", int32_t {8}},
        NameCase {"laptop-hybrid", "hw.perflevel1.name", "Performance"},
        NameCase {"laptop-hybrid", "hw.perflevel1.logicalcpu", int32_t {8}},
        NameCase {"laptop-hybrid", "hw.perflevel2.name", {}},
        // some avg10 12.5: warning.
        NameCase {"laptop-hybrid", "kern.memorystatus_vm_pressure_level", int32_t {2}},
        NameCase {"desktop", "machdep.cpu.brand_string", "AMD Ryzen 7 5800X 8-Core Processor"},
        // The product name is a firmware placeholder; the board names the machine.
        NameCase {"desktop", "hw.model", "PRIME B550-PLUS"}, NameCase {"desktop", "hw.nperflevels", {}},
        NameCase {"desktop", "kern.memorystatus_vm_pressure_level", int32_t {1}},
        NameCase {"vm", "machdep.cpu.brand_string", "AMD EPYC"},
        NameCase {"vm", "hw.model", {}}, // no DMI in this virtual machine
        NameCase {"vm", "hw.memsize", uint64_t {24682080} * 1024},
        NameCase {"vm", "hw.nperflevels", {}}, // every processor has the same capacity
        NameCase {"vm", "hw.perflevel0.name", {}},
        NameCase {"vm", "kern.memorystatus_vm_pressure_level", int32_t {1}},
        NameCase {"vm", "hw.unknown", {}},
        // No DMI on this board; the device tree names it.
        NameCase {"arm-board", "hw.model", "Pinewood SBC Model 3 Rev 1.2"},
        // The processors of the recorded machine, not of the one running the test.
        NameCase {"desktop", "hw.ncpu", int32_t {16}}, NameCase {"laptop-hybrid", "hw.ncpu", int32_t {16}},
        NameCase {"arm-board", "hw.ncpu", int32_t {6}}),
    [](const testing::TestParamInfo<NameCase>& p) {
        // GoogleTest accepts only letters, digits and underscores here and needs each name to be
        // unique, so laptop-hybrid with hw.model becomes laptop_hybrid_hw_model. A second case
        // with the same tree and name would clash.
        std::string name = std::string(p.param.tree) + "_" + p.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
            '_');
        return name;
    });

// Only the numbered lines cpu0 to cpu2 count, giving 3; the leading cpu line is the sum over all
// processors and must not make it 4.
TEST(LinuxSysctlTest, CountsTheProcessorsOfProcStatWithoutTheSysfsList)
{
    ScratchTree tree;
    tree.write(QStringLiteral("proc/stat"),
        "cpu  10 0 10 10 0 0 0 0 0 0\ncpu0 5 0 5 5 0 0 0 0 0 0\ncpu1 5 0 5 5 0 0 0 0 0 0\n"
        "cpu2 5 0 5 5 0 0 0 0 0 0\nintr 1 2 3\nctxt 42\n");
    Backend backend(rootsAt(tree.path()));
    EXPECT_EQ(number<int32_t>(backend.sysctl, "hw.ncpu"), 3);
    // With neither the sysfs list nor proc/stat there, the count is absent rather than 0 or the
    // running machine's own.
    EXPECT_EQ(LinuxSysctl::onlineProcessorCount(rootsAt(tree.path() + "/missing")), std::nullopt);
}

// The record is checked field by field at its offsets, because callers read it as raw memory. Used
// swap is derived as total less available: 8388604 - 7340028 is 1048576 kB, or 1073741824 bytes.
TEST(LinuxSysctlTest, FillsTheSwapRecord)
{
    Backend backend(fixtureRoots("laptop-hybrid"));
    std::array<std::byte, Sysctl::SwapUsage::size> record {};
    ASSERT_EQ(backend.sysctl.byName("vm.swapusage", record), Sysctl::SwapUsage::size);
    // Copies the bytes out instead of casting the pointer, since a byte array promises no
    // alignment for a uint64_t.
    const auto field = [&record](std::size_t offset) {
        uint64_t value = 0;
        std::memcpy(&value, record.data() + offset, sizeof value);
        return value;
    };
    EXPECT_EQ(field(Sysctl::SwapUsage::totalOffset), uint64_t {8388604} * 1024);
    EXPECT_EQ(field(Sysctl::SwapUsage::availOffset), uint64_t {7340028} * 1024);
    EXPECT_EQ(field(Sysctl::SwapUsage::usedOffset), uint64_t {8388604 - 7340028} * 1024);
    // Unlike the swap amounts, the page size is that of the machine running the test, so it is
    // compared with sysconf and not with a fixed number.
    uint32_t pageSize = 0;
    std::memcpy(&pageSize, record.data() + Sysctl::SwapUsage::pageSizeOffset, sizeof pageSize);
    EXPECT_EQ(pageSize, static_cast<uint32_t>(sysconf(_SC_PAGESIZE)));
}

// A bufferSize of 0 asks for the size. The result is the number of bytes the value takes, or
// nothing where the buffer is too small.
struct WidthCase {
    const char* name;
    std::size_t bufferSize;
    std::optional<std::size_t> result;
};

class LinuxSysctlWidthTest : public testing::TestWithParam<WidthCase> { };

TEST_P(LinuxSysctlWidthTest, KeepsTheExactWidth)
{
    Backend backend(fixtureRoots("laptop-hybrid"));
    std::vector<std::byte> buffer(GetParam().bufferSize);
    EXPECT_EQ(backend.sysctl.byName(GetParam().name, buffer), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Buffers, LinuxSysctlWidthTest,
    testing::Values(WidthCase {"hw.ncpu", 0, 4}, WidthCase {"hw.ncpu", 2, std::nullopt},
        WidthCase {"hw.ncpu", 4, 4}, WidthCase {"hw.memsize", 0, 8},
        WidthCase {"hw.memsize", 4, std::nullopt}, WidthCase {"hw.memsize", 16, 8},
        WidthCase {"vm.swapusage", 0, 32}, WidthCase {"vm.swapusage", 31, std::nullopt},
        WidthCase {"hw.model", 0, 15}, WidthCase {"hw.model", 14, std::nullopt},
        WidthCase {"hw.model", 15, 15}, WidthCase {"hw.perflevel0.logicalcpu", 3, std::nullopt}),
    [](const testing::TestParamInfo<WidthCase>& p) {
        // The same name is tried with several buffer sizes, so the size has to be part of the test
        // name to keep it unique.
        std::string name = std::string(p.param.name) + "_" + std::to_string(p.param.bufferSize);
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// This tree does have levels 0 and 1, so the refusals come from the spelling: a leading zero, a
// sign, no digits, a wrong ending, or a number too large for 32 bits.
TEST(LinuxSysctlTest, RefusesMalformedLevelNames)
{
    Backend backend(fixtureRoots("laptop-hybrid"));
    for (const char* name : {"hw.perflevel01.name", "hw.perflevel-1.name", "hw.perflevel.name",
             "hw.perflevel+1.name", "hw.perflevel0.names", "hw.perflevel99999999999.logicalcpu"})
        EXPECT_FALSE(backend.sysctl.byName(name, {}).has_value()) << name;
}

// Numbered reads have no source of their own in the backend: without a reader they fail, and with
// one the numbers and the buffer reach it as the caller gave them.
TEST(LinuxSysctlTest, HandsNumberedReadsToTheReader)
{
    Backend without(fixtureRoots("vm"));
    std::array<std::byte, 8> buffer {};
    EXPECT_FALSE(without.sysctl.byMib(Sysctl::interfaceListMib, buffer).has_value());

    // Both are declared before the backend because its reader writes to them by reference.
    std::vector<int> seenMib;
    std::size_t seenSize = 0;
    Backend with(fixtureRoots("vm"), [&](std::span<const int> mib, std::span<std::byte> out) {
        seenMib.assign(mib.begin(), mib.end());
        seenSize = out.size();
        return std::optional<std::size_t>(320);
    });
    // 320 is more than the 8 bytes offered, which shows that the reader's answer is passed on
    // without being cut to the buffer size.
    EXPECT_EQ(with.sysctl.byMib(Sysctl::interfaceListMib, buffer), 320u);
    EXPECT_EQ(seenMib, std::vector<int>(Sysctl::interfaceListMib.begin(), Sysctl::interfaceListMib.end()));
    EXPECT_EQ(seenSize, 8u);
}

// Either source may be missing, and an empty level means that no grade can be given.
struct PressureCase {
    const char* name;
    std::optional<LinuxSysctl::MemoryPressure> stall;
    std::optional<double> availableShare; // MemAvailable / MemTotal, nothing when unreadable
    std::optional<int32_t> level;
};

class LinuxSysctlPressureTest : public testing::TestWithParam<PressureCase> { };

TEST_P(LinuxSysctlPressureTest, GradesStallAndAvailableMemory)
{
    const PressureCase& c = GetParam();
    std::optional<LinuxMeminfo::Values> meminfo;
    if (c.availableShare) {
        meminfo = LinuxMeminfo::Values {};
        meminfo->memTotal = 1'000'000;
        // The share is scaled to a total of 1000000, so 0.099 becomes about 99000 and 0.10 becomes
        // 100000, on either side of the warning limit.
        meminfo->memAvailable = static_cast<uint64_t>(*c.availableShare * 1'000'000);
    }
    EXPECT_EQ(LinuxSysctl::pressureLevel(c.stall, meminfo), c.level);
}

using Stall = LinuxSysctl::MemoryPressure;

// A Stall holds the some share first and the full share second. The worse source decides: no stall
// with 2.9 % of memory available is still 4. Limits belong to the higher grade, as some 10 or full
// 2 gives 2 while 9.99 and 1.99 give 1. If one source is missing the other grades alone.
INSTANTIATE_TEST_SUITE_P(Levels, LinuxSysctlPressureTest,
    testing::Values(PressureCase {"Calm", Stall {0, 0}, 0.5, 1},
        PressureCase {"FullStallCritical", Stall {5, 10}, 0.5, 4},
        PressureCase {"SomeStallCritical", Stall {40, 0}, 0.5, 4},
        PressureCase {"AlmostNoMemoryCritical", Stall {0, 0}, 0.029, 4},
        PressureCase {"SomeStallWarning", Stall {10, 0}, 0.5, 2},
        PressureCase {"FullStallWarning", Stall {0, 2}, 0.5, 2},
        PressureCase {"LittleMemoryWarning", Stall {0, 0}, 0.099, 2},
        PressureCase {"JustBelowWarning", Stall {9.99, 1.99}, 0.10, 1},
        PressureCase {"NoStallInformation", std::nullopt, 0.02, 4},
        PressureCase {"NoMemoryInformation", Stall {12, 0}, std::nullopt, 2},
        PressureCase {"NeitherSource", std::nullopt, std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<PressureCase>& p) { return std::string(p.param.name); });

// Only the avg10 figures are used. A missing full line counts as 0, but without a usable some line
// the whole text is refused, as it is for a negative or nan figure.
TEST(LinuxSysctlTest, ReadsTheStallFile)
{
    // The parentheses around the expected value keep the macro from splitting it at the comma
    // inside the braces.
    EXPECT_EQ(LinuxSysctl::parseMemoryPressure("some avg10=12.50 avg60=1 avg300=0 total=5\n"
                                               "full avg10=1.20 avg60=0 avg300=0 total=1\n"),
        (Stall {12.5, 1.2}));
    EXPECT_EQ(LinuxSysctl::parseMemoryPressure("some avg10=3.00 avg60=1 avg300=0 total=5\n"), (Stall {3, 0}));
    for (const char* bad : {"", "full avg10=1.00 avg60=0 avg300=0 total=1\n", "some avg10=x avg60=0\n",
             "some avg10=nan avg60=0\n", "some avg10=-1 avg60=0\n", "some total=5\n", "some avg10="})
        EXPECT_FALSE(LinuxSysctl::parseMemoryPressure(bad).has_value()) << bad;
}

// The tree has no stall file, so the grade rests on memory alone: 20 of 1000 kB available is 2 %,
// which is critical.
TEST(LinuxSysctlTest, PressureWithoutStallInformationFollowsAvailableMemory)
{
    ScratchTree tree;
    tree.write(QStringLiteral("proc/meminfo"),
        "MemTotal: 1000 kB\nMemFree: 10 kB\nMemAvailable: 20 kB\nActive(anon): 100 kB\n"
        "Inactive(anon): 100 kB\nActive(file): 100 kB\nInactive(file): 100 kB\n");
    Backend backend(rootsAt(tree.path()));
    EXPECT_EQ(number<int32_t>(backend.sysctl, "kern.memorystatus_vm_pressure_level"), 4);
}

// In an empty tree these names must fail rather than report zeros, which a caller could take for a
// machine without memory or swap.
TEST(LinuxSysctlTest, NoSwapValuesWithoutMeminfo)
{
    ScratchTree tree;
    Backend backend(rootsAt(tree.path()));
    EXPECT_FALSE(backend.sysctl.byName("vm.swapusage", {}).has_value());
    EXPECT_FALSE(backend.sysctl.byName("hw.memsize", {}).has_value());
    EXPECT_FALSE(backend.sysctl.byName("kern.memorystatus_vm_pressure_level", {}).has_value());
}

struct PlaceholderCase {
    const char* name;
    bool placeholder;
};

class LinuxSysctlPlaceholderTest : public testing::TestWithParam<PlaceholderCase> { };

TEST_P(LinuxSysctlPlaceholderTest, TellsFirmwarePlaceholdersFromNames)
{
    EXPECT_EQ(LinuxSysctl::isPlaceholderName(GetParam().name), GetParam().placeholder);
}

// Letter case and a trailing newline make no difference, and a name that is empty or only blanks
// counts as a placeholder. Generic names that do say what the machine is, such as the virtual PC,
// are kept.
INSTANTIATE_TEST_SUITE_P(Names, LinuxSysctlPlaceholderTest,
    testing::Values(PlaceholderCase {"To be filled by O.E.M.\n", true},
        PlaceholderCase {"To Be Filled By O.E.M.", true}, PlaceholderCase {"System Product Name", true},
        PlaceholderCase {"Default string", true}, PlaceholderCase {"  \n", true}, PlaceholderCase {"", true},
        PlaceholderCase {"Not Applicable", true}, PlaceholderCase {"NoteBook 14 G9\n", false},
        PlaceholderCase {"Standard PC (Q35 + ICH9, 2009)", false},
        PlaceholderCase {"PRIME B550-PLUS", false}));

// The board name stands in for an unusable product name, but it has to pass the same placeholder
// check. With no device tree here either, the model stays unknown.
TEST(LinuxSysctlTest, NoModelWhenBothDmiNamesArePlaceholders)
{
    ScratchTree tree;
    tree.write(QStringLiteral("sys/class/dmi/id/product_name"), "Default string\n");
    tree.write(QStringLiteral("sys/class/dmi/id/board_name"), "To be filled by O.E.M.\n");
    Backend backend(rootsAt(tree.path()));
    EXPECT_FALSE(backend.sysctl.byName("hw.model", {}).has_value());
}

TEST(LinuxSysctlTest, NoBrandWhereTheProcessorDoesNotNameItself)
{
    // arm64 kernels give the implementer and part numbers only.
    EXPECT_FALSE(LinuxSysctl::parseModelName("processor\t: 0\nBogoMIPS\t: 108.00\nCPU implementer\t: 0x41\n"
                                             "CPU architecture: 8\nCPU part\t: 0xd0b\n")
                     .has_value());
    // A key with only blanks after it counts as no name.
    EXPECT_FALSE(LinuxSysctl::parseModelName("model name\t:   \n").has_value());
    EXPECT_FALSE(LinuxSysctl::parseModelName("").has_value());
    // The whole key has to match, so the model line with 154 is passed over, and blanks around the
    // value are trimmed.
    EXPECT_EQ(LinuxSysctl::parseModelName("model\t\t: 154\nmodel name\t: Some CPU  \n"), "Some CPU");
}

// The position in classes is the processor number, and its text is the class of that processor.
// Empty levels mean that no split into levels is reported.
struct ClassesCase {
    const char* name;
    std::vector<std::string_view> classes;
    std::vector<LinuxSysctl::PerfLevel> levels;
};

class LinuxSysctlClassesTest : public testing::TestWithParam<ClassesCase> { };

TEST_P(LinuxSysctlClassesTest, OrdersLevelsFromTheHighestProcessorNumbers)
{
    EXPECT_EQ(LinuxSysctl::perfLevelsFromClasses(GetParam().classes), GetParam().levels);
}

// Levels come only from two unbroken runs of processors, and the last run becomes level 0: P, P,
// E, E, E gives E with 3 and then P with 2. A class that returns after another, an unclassified
// processor or a single class gives none.
INSTANTIATE_TEST_SUITE_P(Classes, LinuxSysctlClassesTest,
    testing::Values(ClassesCase {"BigThenLittle", {"P", "P", "E", "E", "E"}, {{"E", 3}, {"P", 2}}},
        ClassesCase {"LittleThenBig", {"E", "E", "P"}, {{"P", 1}, {"E", 2}}},
        ClassesCase {"OneClass", {"P", "P"}, {}}, ClassesCase {"Interleaved", {"P", "E", "P"}, {}},
        ClassesCase {"Unclassified", {"P", "", "E"}, {}}, ClassesCase {"None", {}, {}}),
    [](const testing::TestParamInfo<ClassesCase>& p) { return std::string(p.param.name); });

// Writes an online list and one capacity file per processor, so seven capacities give the list
// 0-6. The vector must not be empty, because size() - 1 would wrap around.
void writeCapacities(const ScratchTree& tree, const std::vector<int>& capacities)
{
    tree.write(
        QStringLiteral("sys/devices/system/cpu/online"), "0-" + std::to_string(capacities.size() - 1) + "\n");
    for (std::size_t i = 0; i < capacities.size(); ++i)
        tree.write(QStringLiteral("sys/devices/system/cpu/cpu%1/cpu_capacity").arg(i),
            std::to_string(capacities[i]) + "\n");
}

// Processors 4 to 6 are the stronger ones and carry the highest numbers, so here level 0 is
// Performance with 3 and level 1 is Efficiency with 4, the reverse of the hybrid laptop.
TEST(LinuxSysctlTest, ArmCapacitiesGiveTwoLevels)
{
    ScratchTree tree;
    // Little cores first, then two medium and one prime core: the medium ones count as performance.
    writeCapacities(tree, {446, 446, 446, 446, 871, 871, 1024});
    Backend backend(rootsAt(tree.path()));
    EXPECT_EQ(number<int32_t>(backend.sysctl, "hw.nperflevels"), 2);
    EXPECT_EQ(text(backend.sysctl, "hw.perflevel0.name"), "Performance");
    EXPECT_EQ(number<int32_t>(backend.sysctl, "hw.perflevel0.logicalcpu"), 3);
    EXPECT_EQ(text(backend.sysctl, "hw.perflevel1.name"), "Efficiency");
    EXPECT_EQ(number<int32_t>(backend.sysctl, "hw.perflevel1.logicalcpu"), 4);
}

// The two override cases start from capacities that would split cleanly into one big and three
// little cores, so the one unreadable or zero value alone has to spoil the result.
TEST(LinuxSysctlTest, NoLevelsFromUnusableTopology)
{
    struct Case {
        const char* name;
        std::vector<int> capacities;
        std::string capacityOverride; // replaces cpu1's capacity when not empty
    };
    for (const Case& c : {Case {"Interleaved", {1024, 446, 1024, 446}, ""},
             Case {"GarbageCapacity", {1024, 446, 446, 446}, "lots\n"},
             Case {"ZeroCapacity", {1024, 446, 446, 446}, "0\n"}}) {
        // Each case gets a tree of its own, so no capacity file is left over from the case before.
        ScratchTree tree;
        writeCapacities(tree, c.capacities);
        // Has to follow writeCapacities, which would otherwise write cpu1's ordinary value over
        // it.
        if (!c.capacityOverride.empty())
            tree.write(QStringLiteral("sys/devices/system/cpu/cpu1/cpu_capacity"), c.capacityOverride);
        Backend backend(rootsAt(tree.path()));
        EXPECT_FALSE(backend.sysctl.byName("hw.nperflevels", {}).has_value()) << c.name;
    }
}

// Processor 7 is in the cpu_core list but not online, so that class counts 7 and not 8, while 8-15
// are all online and count 8.
TEST(LinuxSysctlTest, HybridLevelsCountOnlineProcessors)
{
    ScratchTree tree;
    tree.write(QStringLiteral("sys/devices/system/cpu/online"), "0-6,8-15\n");
    tree.write(QStringLiteral("sys/devices/cpu_core/cpus"), "0-7\n");
    tree.write(QStringLiteral("sys/devices/cpu_atom/cpus"), "8-15\n");
    Backend backend(rootsAt(tree.path()));
    EXPECT_EQ(number<int32_t>(backend.sysctl, "hw.perflevel0.logicalcpu"), 8);
    EXPECT_EQ(number<int32_t>(backend.sysctl, "hw.perflevel1.logicalcpu"), 7);

    // The same backend must notice the changed file, so levels may not be remembered between
    // reads. One malformed class list leaves no levels at all, even though the other list is still
    // good.
    tree.write(QStringLiteral("sys/devices/cpu_atom/cpus"), "8-x\n");
    EXPECT_FALSE(backend.sysctl.byName("hw.nperflevels", {}).has_value());
}

// A successful parse replaces what the vector held, so the blank list leaves it empty. Numbers
// must rise strictly, which rules out 3-1, 1,1 and 2,1; open or empty items, signs and letters are
// refused, as are numbers that are too large, such as 4000000000, which does not fit int32_t.
TEST(LinuxSysctlTest, ReadsKernelCpuLists)
{
    std::vector<int32_t> cpus;
    EXPECT_TRUE(LinuxSysctl::parseCpuList("0-2,5,7-8\n", cpus));
    EXPECT_EQ(cpus, (std::vector<int32_t> {0, 1, 2, 5, 7, 8}));
    EXPECT_TRUE(LinuxSysctl::parseCpuList("\n", cpus));
    EXPECT_TRUE(cpus.empty());
    for (const char* bad : {"3-1", "1,1", "2,1", "0-70000", "-1", "0-", "a", "0,,1", "0-4000000000"})
        EXPECT_FALSE(LinuxSysctl::parseCpuList(bad, cpus)) << bad;
}

} // namespace
