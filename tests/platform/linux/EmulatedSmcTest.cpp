/*
 * Drives an emulated controller, fed from fixture or generated sysfs trees, through the same
 * struct call a client would make. The helpers stack up: one performs a single exchange, the next
 * uses two exchanges to learn the type of a key and decode its value, and the last lists the keys
 * by index. The tests use them to pin down the order and naming of keys, the conversion of
 * readings, and the two levels at which a failure can show: the return code of the call and the
 * result byte in the answer.
 */
#include <bit>
#include <cstring>

#include <gtest/gtest.h>

#include "SysfsTree.h"
#include "platform/SMCKeyData.h"
#include "platform/linux/EmulatedSmc.h"

namespace {

// Holds both levels of failure. A nonzero return code means the call itself was refused; with a
// zero return code the output still has its own result, which reports trouble with the key or the
// command.
struct Answer {
    int32_t returnCode = 0;
    SMCKeyData output;
};

// Packs one request and sends it through selector 2, the one the controller accepts. The index
// matters to the lookup by index, where the key is left empty; other commands leave it at 0.
Answer exchange(UserClient& smc, uint8_t command, std::string_view key, uint32_t index = 0)
{
    SMCKeyData input;
    input.setKey(SMCKeyData::packCode(key));
    input.setData8(command);
    input.setData32(index);
    Answer answer;
    answer.returnCode = smc.callStructMethod(2, input.raw(), answer.output.raw());
    return answer;
}

// The value of a key as the controller answers it: a float for "flt ", else the integer bytes.
std::optional<double> value(UserClient& smc, std::string_view key)
{
    // The info comes first because its data type decides how the bytes of the later read are
    // decoded. A failure at either level, in either exchange, gives no value.
    const Answer info = exchange(smc, SMCKeyData::keyInfoCommand, key);
    if (info.returnCode != 0 || info.output.result() != 0)
        return std::nullopt;
    const Answer read = exchange(smc, SMCKeyData::readKeyCommand, key);
    if (read.returnCode != 0 || read.output.result() != 0)
        return std::nullopt;
    const auto bytes = read.output.bytes();
    const auto byte = [&bytes](std::size_t i) { return std::to_integer<uint32_t>(bytes[i]); };
    const uint32_t type = info.output.keyInfo().dataType;
    // Floats arrive with the low byte first, the ui32 below with the high byte first. So 54.0,
    // which is 0x42580000, comes as 00 00 58 42, while a count of 20 comes as 00 00 00 14.
    if (type == SMCKeyData::packCode("flt "))
        return std::bit_cast<float>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
    if (type == SMCKeyData::packCode("ui8 "))
        return byte(0);
    if (type == SMCKeyData::packCode("ui32"))
        return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    return std::nullopt;
}

std::vector<std::string> walk(UserClient& smc)
{
    std::vector<std::string> keys;
    const auto count = value(smc, "#KEY");
    // Without a readable count the loop does not run and the list stays empty. The count includes
    // #KEY itself, so the indexes run from 0 to count - 1.
    for (uint32_t index = 0; count && index < *count; ++index) {
        const Answer answer = exchange(smc, SMCKeyData::keyFromIndexCommand, "", index);
        const auto chars = SMCKeyData::unpackCode(answer.output.key());
        keys.emplace_back(chars.data(), chars.size());
    }
    return keys;
}

TEST(EmulatedSmc, LaptopKeysFollowTheDevicePathsAndNameEachSensorByItsClass)
{
    const auto smc = EmulatedSmc::open(fixtureRoots(QStringLiteral("laptop-hybrid")));
    ASSERT_TRUE(smc);

    // nvme (pci...), coretemp, dell_smm (platform/...), pch (virtual/hwmon), acpitz and
    // iwlwifi (virtual/thermal), whatever their hwmonN numbers.
    const std::vector<std::string> expected {"#KEY", "FNum", "F0Ac", "F0Mn", "F0Mx", "F1Ac", "F1Mn", "F1Mx",
        "TH00", "TH01", "TH02", "TC00", "Tp00", "Tp01", "Tp02", "Tp03", "Te00", "Te01", "Te02", "Te03",
        "Te04", "Te05", "Te06", "Te07", "TC01", "TA00", "Tm00", "Ts00", "TA01", "TW00"};
    // The same list is checked twice, once from the object and once through the calls by index, so
    // the two orders cannot drift apart.
    EXPECT_EQ(smc->keys(), expected);
    EXPECT_EQ(walk(*smc), expected);
    EXPECT_EQ(value(*smc, "FNum"), 2);
}

TEST(EmulatedSmc, ValuesAreDegreesAndRevolutionsAsFloats)
{
    const auto smc = EmulatedSmc::open(fixtureRoots(QStringLiteral("laptop-hybrid")));
    ASSERT_TRUE(smc);

    const std::vector<std::pair<std::string_view, double>> cases {{"TC00", 54}, {"Tp00", 51}, {"Tp03", 54},
        {"Te00", 46}, {"Te07", 49}, {"TH00", 38.85}, {"TC01", 53}, {"Tm00", 41}, {"Ts00", 46}, {"TA01", 47},
        {"F0Ac", 2544}, {"F0Mn", 0}, {"F0Mx", 4900}, {"F1Ac", 0}};
    // The controller answers in single precision, so the expected number takes the same rounding
    // before the exact comparison. 38.85 becomes about 38.8499985 as a float and would not equal
    // the double 38.85.
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(value(*smc, key), static_cast<double>(static_cast<float>(expected))) << key;

    const Answer info = exchange(*smc, SMCKeyData::keyInfoCommand, "TC00");
    EXPECT_EQ(info.output.keyInfo().dataSize, 4u);
    EXPECT_EQ(info.output.keyInfo().dataType, SMCKeyData::packCode("flt "));
}

TEST(EmulatedSmc, DesktopFansKeepOnlyTheLimitsTheChipOffers)
{
    const auto smc = EmulatedSmc::open(fixtureRoots(QStringLiteral("desktop")));
    ASSERT_TRUE(smc);

    // nvme, amdgpu, k10temp (pci0000:00 in bus order), then the super-I/O chip.
    EXPECT_EQ(smc->keys(),
        (std::vector<std::string> {"#KEY", "FNum", "F0Ac", "F0Mn", "F0Mx", "F1Ac", "F1Mn", "F2Ac", "F2Mn",
            "F3Ac", "F3Mn", "TH00", "Tg00", "Tg01", "Tg02", "TC00", "Tp00", "TA00", "TC01", "TA01"}));
    // The twenty keys listed above, with #KEY and FNum counted among them.
    EXPECT_EQ(value(*smc, "#KEY"), 20);
    EXPECT_EQ(value(*smc, "FNum"), 4);
    EXPECT_EQ(value(*smc, "F0Mx"), 3300);
    EXPECT_EQ(value(*smc, "F2Ac"), 1120);
    EXPECT_EQ(value(*smc, "F2Mn"), 300);
    EXPECT_EQ(value(*smc, "TC00"), 61.25);
    // A limit the chip lacks has no key at all, which differs from a limit of 0 that reads as a
    // value.
    EXPECT_FALSE(value(*smc, "F1Mx"));
}

TEST(EmulatedSmc, NoHwmonChipMeansNoController)
{
    EXPECT_FALSE(EmulatedSmc::open(fixtureRoots(QStringLiteral("vm"))));
    EXPECT_FALSE(EmulatedSmc::open(LinuxRoots {.proc = "/nonexistent", .sys = "/nonexistent"}));
}

TEST(EmulatedSmc, UnknownKeysCommandsAndCallsAnswerWithAFailure)
{
    const auto smc = EmulatedSmc::open(fixtureRoots(QStringLiteral("laptop-hybrid")));
    ASSERT_TRUE(smc);

    EXPECT_EQ(
        exchange(*smc, SMCKeyData::keyInfoCommand, "TC99").output.result(), EmulatedSmc::keyNotFoundResult);
    EXPECT_EQ(
        exchange(*smc, SMCKeyData::readKeyCommand, "TC99").output.result(), EmulatedSmc::keyNotFoundResult);
    // The laptop table has 30 keys at indexes 0 to 29, so 30 is the first index past the end.
    EXPECT_EQ(exchange(*smc, SMCKeyData::keyFromIndexCommand, "", 30).output.result(),
        EmulatedSmc::keyNotFoundResult);
    EXPECT_EQ(exchange(*smc, 7, "TC00").output.result(), EmulatedSmc::unknownCommandResult);

    SMCKeyData input;
    input.setKey(SMCKeyData::packCode("TC00"));
    input.setData8(SMCKeyData::readKeyCommand);
    SMCKeyData output;
    // A wrong selector or a short buffer is refused by the return code, because no proper answer
    // can be filled in. The input is otherwise a valid read of TC00, so each refusal comes from
    // the one thing changed.
    EXPECT_NE(smc->callStructMethod(3, input.raw(), output.raw()), 0);
    EXPECT_NE(smc->callStructMethod(2, input.raw().first(40), output.raw()), 0);
    EXPECT_NE(smc->callStructMethod(2, input.raw(), output.raw().first(79)), 0);
}

TEST(EmulatedSmc, ASensorThatFailsKeepsItsKeyAndAnswersReadsWithAFailure)
{
    const auto smc = EmulatedSmc::open(fixtureRoots(QStringLiteral("laptop-hybrid")));
    ASSERT_TRUE(smc);

    // The radio is off: its sensor is in the table but cannot be read.
    EXPECT_EQ(exchange(*smc, SMCKeyData::keyInfoCommand, "TW00").output.result(), 0);
    const Answer read = exchange(*smc, SMCKeyData::readKeyCommand, "TW00");
    // The call went through, so the return code stays 0 and the failure is found in the result
    // alone.
    EXPECT_EQ(read.returnCode, 0);
    EXPECT_EQ(read.output.result(), EmulatedSmc::readFailedResult);
}

TEST(EmulatedSmc, EveryReadGoesBackToTheSensor)
{
    const SysfsTree tree(QStringLiteral("laptop-hybrid"));
    const auto smc = EmulatedSmc::open(tree.roots());
    ASSERT_TRUE(smc);
    const std::string package = "sys/devices/platform/coretemp.0/hwmon/hwmon4/temp1_input";
    ASSERT_EQ(value(*smc, "TC00"), 54);

    // The attribute holds thousandths of a degree: 71500 reads as 71.5. The controller was opened
    // before this write, so a value kept from then would still give 54.
    tree.write(package, "71500");
    EXPECT_EQ(value(*smc, "TC00"), 71.5);

    // The whole text must be one integer that fits. "71.5" and "0x1234" begin with digits but do
    // not end there, and the last entry is too large for 64 bits. None may turn into a plausible
    // temperature.
    for (const char* garbage : {"", "N/A", "71.5", "0x1234", "99999999999999999999999"}) {
        tree.write(package, garbage);
        EXPECT_FALSE(value(*smc, "TC00")) << garbage;
    }

    tree.breakAttribute(package);
    EXPECT_FALSE(value(*smc, "TC00"));

    tree.remove(package);
    EXPECT_FALSE(value(*smc, "TC00"));
    EXPECT_EQ(value(*smc, "Tp00"), 51); // its neighbours still read

    // The key outlived the loss of its file, so the same controller reads it again once the file
    // is back. Temperatures below zero are valid.
    tree.write(package, "-5000");
    EXPECT_EQ(value(*smc, "TC00"), -5);
}

TEST(EmulatedSmc, GeneratedKeysStepAroundTheKeysTheReaderTreatsApart)
{
    SysfsTree tree;
    tree.write("sys/class/hwmon/hwmon0/name", "mystery_chip");
    // Sensor i reads 20 + i / 10 degrees, so a value tells which file is behind a key: Ts04 is the
    // fifth sensor, temp5, and gives 20.5.
    for (int i = 1; i <= 120; ++i)
        tree.write(
            "sys/class/hwmon/hwmon0/temp" + std::to_string(i) + "_input", std::to_string(20000 + i * 100));
    const auto smc = EmulatedSmc::open(tree.roots());
    ASSERT_TRUE(smc);

    const std::vector<std::string> keys = smc->keys();
    // 120 sensors plus #KEY and FNum. The sensors start at index 2, and the hundred two-digit
    // names fill indexes 2 to 101.
    ASSERT_EQ(keys.size(), 122u);
    EXPECT_EQ(keys[2], "Ts00");
    EXPECT_EQ(keys[101], "Ts99");
    // Past Ts99 the last character becomes a letter. A to V would be 22 names, but Ts0P and Ts0S
    // are left out, which gives the 20 needed.
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 102, keys.end()),
        (std::vector<std::string> {"Ts0A", "Ts0B", "Ts0C", "Ts0D", "Ts0E", "Ts0F", "Ts0G", "Ts0H", "Ts0I",
            "Ts0J", "Ts0K", "Ts0L", "Ts0M", "Ts0N", "Ts0O", "Ts0Q", "Ts0R", "Ts0T", "Ts0U", "Ts0V"}));
    EXPECT_EQ(value(*smc, "Ts04"), 20.5); // temp5 comes after temp4, not after temp49
}

TEST(EmulatedSmc, FansBeyondTheTenthHaveNoKeys)
{
    SysfsTree tree;
    tree.write("sys/class/hwmon/hwmon0/name", "nct6799");
    for (int i = 1; i <= 12; ++i) {
        tree.write("sys/class/hwmon/hwmon0/fan" + std::to_string(i) + "_input", std::to_string(1000 + i));
        tree.write("sys/class/hwmon/hwmon0/fan" + std::to_string(i) + "_min", "0");
    }
    const auto smc = EmulatedSmc::open(tree.roots());
    ASSERT_TRUE(smc);

    EXPECT_EQ(value(*smc, "FNum"), 10);
    // #KEY and FNum plus two keys, speed and minimum, for each of ten fans. A fan key has room for
    // one digit, so fan10 becomes F9 and reads 1010, while fan11 and fan12 are dropped from the
    // count too.
    EXPECT_EQ(smc->keys().size(), 22u);
    EXPECT_EQ(smc->keys().back(), "F9Mn");
    EXPECT_EQ(value(*smc, "F9Ac"), 1010);
}

struct PrefixCase {
    const char* chip;
    const char* label;
    const char* prefix;
};

TEST(EmulatedSmc, SensorClassesFollowTheChipAndItsLabel)
{
    // Decides between Te and Tp for a numbered core. "Core 16" is in the set and "Core 1" is not,
    // so the number has to be read whole and not matched by its beginning.
    const std::set<int> efficiencyCores {16, 17};
    const std::vector<PrefixCase> cases {
        {"coretemp", "Package id 0", "TC"},
        {"coretemp", "Core 4", "Tp"},
        {"coretemp", "Core 16", "Te"},
        {"coretemp", "Core 1", "Tp"},
        {"k10temp", "Tctl", "TC"},
        {"k10temp", "Tdie", "TC"},
        {"k10temp", "Tccd3", "Tp"},
        {"zenpower", "Tccd1", "Tp"},
        {"cpu_thermal", "", "TC"},
        {"soc_thermal", "", "TC"},
        {"amdgpu", "junction", "Tg"},
        {"nouveau", "", "Tg"},
        {"gpu_thermal", "", "Tg"},
        {"nvme", "Composite", "TH"},
        {"drivetemp", "", "TH"},
        {"BAT0", "", "TB"},
        {"iwlwifi_1", "", "TW"},
        {"mt7921_phy0", "", "TW"},
        {"ath11k_hwmon", "", "TW"},
        {"jc42", "", "Tm"},
        {"spd5118", "", "Tm"},
        {"pch_skylake", "", "Ts"},
        {"acpitz", "", "TA"},
        {"thinkpad", "", "TA"},
        {"dell_smm", "CPU", "TC"},
        {"dell_smm", "GPU", "Tg"},
        {"dell_smm", "SODIMM", "Tm"},
        {"dell_smm", "HDD", "TH"},
        {"dell_smm", "Ambient", "TA"},
        {"dell_smm", "Other", "TA"},
        {"nct6798", "SYSTIN", "TA"},
        {"nct6798", "CPUTIN", "TC"},
        {"nct6798", "PECI Agent 0", "TC"},
        {"nct6798", "PCH_CHIP_TEMP", "Ts"},
        {"nct6798", "AUXTIN0", "TA"},
        {"it8688", "", "TA"},
        {"mystery_chip", "", "Ts"},
        {"", "", "Ts"},
    };
    // Where the label says nothing useful the chip decides: an unmatched dell_smm or nct6798 label
    // falls back to TA, and an unknown or empty chip name to Ts.
    for (const PrefixCase& c : cases)
        EXPECT_EQ(EmulatedSmc::classPrefix(c.chip, c.label, efficiencyCores), c.prefix)
            << c.chip << " / " << c.label;
}

} // namespace
