/*
 * Checks the SMC client and the static decoding and naming rules of ThermalCollector against an
 * in-memory key table instead of a real controller. A test fills the table, openClient() registers
 * it under "AppleSMC" and opens a new client, and the test then compares the readings, the cached
 * keys and the raw requests that the table recorded. Scan results live in the client, so a case
 * that needs a fresh scan has to open a new one. Changes made to the table after opening show how
 * a client with a finished scan reacts to new values and failures.
 */
#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "FakeRegistry.h"
#include "FakeSmcUserClient.h"
#include "collectors/SMCClient.h"
#include "collectors/ThermalCollector.h"

namespace {

// Members are destroyed in reverse order, so the client goes first, while the registry and the
// table it was opened on still exist. Keep `client` declared last.
class SMCClientTest : public ::testing::Test {
protected:
    // Replaces any earlier client, which drops its cached keys and its scan state; a reference
    // from a previous call dangles after that.
    SMCClient& openClient()
    {
        // The registry entry has to be in place before open() looks for the service. The test
        // without a service skips this step.
        registry.userClients["AppleSMC"] = table.opener();
        client = std::make_unique<SMCClient>(registry);
        client->open();
        return *client;
    }

    // Keeps the cache order, so comparisons against this list also check the order in which keys
    // were found. Needs a client, so call openClient() first.
    std::vector<QString> cachedKeys() const
    {
        std::vector<QString> keys;
        for (const auto& cached : client->cachedTempKeys())
            keys.push_back(cached.key);
        return keys;
    }

    FakeSmcUserClient table;
    FakeRegistry registry;
    std::unique_ptr<SMCClient> client;
};

// There is no bounds check here: `offset` has to stay below SMCKeyData::size.
uint8_t rawByte(const SMCKeyData& data, std::size_t offset)
{
    return std::to_integer<uint8_t>(data.raw()[offset]);
}

// "TC0P" packs to 0x54433050. Stored low byte first, that puts 0x50 ('P') at offset 0 and 0x54
// ('T') at offset 3, the reverse of reading order.
TEST_F(SMCClientTest, KeyInformationRequestIsTheEightyByteRecordWithKeyAndCommandOnly)
{
    table.addFlt("TC0P", 50);
    SMCClient& smc = openClient();

    const auto info = smc.readKeyInfo(SMCClient::fourCharCode(u"TC0P"));

    ASSERT_TRUE(info);
    EXPECT_EQ(info->dataSize, 4u);
    EXPECT_EQ(info->dataType, 0x666C7420u); // "flt "
    // The key, little-endian, at offset 0; the command byte at 42; nothing else set.
    for (std::size_t offset = 0; offset < SMCKeyData::size; ++offset) {
        const uint8_t expected = offset == 0 ? 0x50
            : offset == 1                    ? 0x30
            : offset == 2                    ? 0x43
            : offset == 3                    ? 0x54
            : offset == 42                   ? 9
                                             : 0;
        EXPECT_EQ(rawByte(table.lastInput, offset), expected) << "offset " << offset;
    }
}

TEST_F(SMCClientTest, ValueRequestCarriesTheSizeButNotTheType)
{
    table.addSp78("TB0T", 30.5);
    SMCClient& smc = openClient();

    // With no key information passed in, the client has to ask for it first. The last recorded
    // input is therefore the value request, not the information request.
    const auto value = smc.readKeyBytes(QStringLiteral("TB0T"), std::nullopt);

    ASSERT_TRUE(value);
    // sp78 is a signed 16-bit number with 8 fraction bits, high byte first: 30.5 * 256 = 7808 =
    // 0x1E80.
    EXPECT_EQ(value->bytes, (std::vector<uint8_t> {0x1E, 0x80}));
    EXPECT_EQ(value->dataType, u"sp78");
    EXPECT_EQ(rawByte(table.lastInput, 28), 2); // dataSize, little-endian
    // Covers the upper bytes of the size and the bytes after it, where a type copied over from the
    // key information would show up.
    for (std::size_t offset = 29; offset < 40; ++offset)
        EXPECT_EQ(rawByte(table.lastInput, offset), 0) << "offset " << offset;
    EXPECT_EQ(rawByte(table.lastInput, 42), 5);
}

// The table needs more than 256 keys, because only an index above 255 shows the order of the two
// index bytes.
TEST_F(SMCClientTest, KeyAtIndexRequestCarriesTheIndexLittleEndian)
{
    for (int i = 0; i < 300; ++i)
        table.addUi8("K" + std::to_string(1000 + i).substr(1), 0);
    table.addKeyCount();
    SMCClient& smc = openClient();

    smc.scanKeysIfNeeded();

    std::vector<SMCKeyData> requests;
    for (const SMCKeyData& input : table.inputs) {
        // The walk may send other commands between the index requests, so the requests are picked
        // out by their command byte before they are counted.
        if (input.data8() == 8)
            requests.push_back(input);
    }
    // 300 added keys plus the key count's own entry make 301, with indices 0 to 300.
    ASSERT_EQ(requests.size(), 301u);
    const SMCKeyData& request = requests[258]; // index 0x0102
    for (std::size_t offset = 0; offset < SMCKeyData::size; ++offset) {
        const uint8_t expected = offset == 42 ? 8 : offset == 44 ? 0x02 : offset == 45 ? 0x01 : 0;
        EXPECT_EQ(rawByte(request, offset), expected) << "offset " << offset;
    }
}

// The key claims 40 bytes, more than the 32 a reply carries. The value is cut to 32 rather than
// refused, and its type is still reported.
TEST_F(SMCClientTest, ValueBytesStopAtThirtyTwo)
{
    table.add("TX00", "ch8*", std::vector<uint8_t>(32, 0xAB));
    table.find("TX00")->dataSize = 40;
    SMCClient& smc = openClient();

    const auto value = smc.readKeyBytes(QStringLiteral("TX00"), std::nullopt);

    ASSERT_TRUE(value);
    EXPECT_EQ(value->bytes.size(), 32u);
    EXPECT_EQ(value->dataType, u"ch8*");
}

// Three separate causes give the same empty result: a failing call, a successful call whose record
// reports an error, and a clean reply with a size of 0. The return code is reset in between so
// that each cause is tested alone.
TEST_F(SMCClientTest, ExchangeFailsOnANonZeroReturnCodeOrResult)
{
    table.addFlt("TC0P", 50);
    SMCClient& smc = openClient();

    table.returnCode = 5;
    EXPECT_FALSE(smc.readKeyInfo(SMCClient::fourCharCode(u"TC0P")));
    table.returnCode = 0;
    EXPECT_FALSE(smc.readKeyInfo(SMCClient::fourCharCode(u"TC1P"))); // result byte set
    table.find("TC0P")->dataSize = 0;
    table.find("TC0P")->bytes.clear();
    EXPECT_FALSE(smc.readKeyInfo(SMCClient::fourCharCode(u"TC0P"))); // a size of 0 counts as no key
}

// Bytes are shifted in from the right without padding, so "AB" is 0x4142 and not 0x41420000. Input
// stops after four bytes; a fifth would otherwise push the 'T' out of the 32 bits.
TEST(SMCClientCodes, FourCharCodePacksTheFirstByteHighest)
{
    EXPECT_EQ(SMCClient::fourCharCode(u"TC0P"), 0x54433050u);
    EXPECT_EQ(SMCClient::fourCharCode(u"AB"), 0x4142u);
    EXPECT_EQ(SMCClient::fourCharCode(u""), 0u);
    EXPECT_EQ(SMCClient::fourCharCode(u"TC0PX"), 0x54433050u);
    EXPECT_EQ(SMCClient::fourCharCode(u"Tä"), 0x54C3A4u); // UTF-8 bytes, not characters
}

// An empty `expected` means the bytes must be refused, which is different from decoding to 0.
struct DecodeCase {
    const char* type;
    std::vector<uint8_t> bytes;
    std::optional<double> expected;
};

// Floats are read low byte first, the other types high byte first. Examples: sp78 0x2D80 is 11648
// / 256 = 45.5, and 0xFF00 is -256 / 256 = -1; fpe2 0x1F40 is 8000 / 4 = 2000. Too few bytes give
// no value, while surplus bytes are ignored. Type names must match exactly, including case and the
// trailing space of "flt " and "ui8 ".
TEST(SMCClientDecoding, DecodesTheSixTypes)
{
    // Infinity and NaN are well-formed floats, so the length check alone lets them through; the
    // decoder has to reject them by value.
    const auto infinityBits = std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity());
    const auto nanBits = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
    const auto le = [](uint32_t bits) {
        return std::vector<uint8_t> {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    };
    const std::vector<DecodeCase> cases {
        {"flt ", le(std::bit_cast<uint32_t>(45.25f)), 45.25},
        {"flt ", le(infinityBits), std::nullopt},
        {"flt ", le(nanBits), std::nullopt},
        {"flt ", {0x00, 0x00, 0x34}, std::nullopt},
        {"sp78", {0x2D, 0x80}, 45.5},
        {"sp78", {0xFF, 0x00}, -1.0},
        {"sp78", {0x2D}, std::nullopt},
        {"fpe2", {0x1F, 0x40}, 2000.0},
        {"fpe2", {0xFF, 0xFF, 0x01}, 16383.75},
        {"ui8 ", {0xC8, 0x01}, 200.0},
        {"ui8 ", {}, std::nullopt},
        {"ui16", {0x12, 0x34}, 4660.0},
        {"ui32", {0x00, 0x01, 0x00, 0x02}, 65538.0},
        {"ui32", {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
        {"ui32", {0x00, 0x01, 0x00}, std::nullopt},
        {"flt", le(std::bit_cast<uint32_t>(45.25f)), std::nullopt},
        {"ui8", {0x05}, std::nullopt},
        {"SP78", {0x2D, 0x80}, std::nullopt},
        {"si16", {0x00, 0x10}, std::nullopt},
    };
    for (const DecodeCase& c : cases) {
        // Exact comparison works because every expected number, such as 45.25 or 16383.75, has an
        // exact binary form.
        EXPECT_EQ(ThermalCollector::decodeSMCNumericValue(c.bytes, QString::fromLatin1(c.type)), c.expected)
            << "type '" << c.type << "' with " << c.bytes.size() << " bytes";
    }
}

// `primary` is checked apart from the category, because the category does not decide it: TVD0 and
// Ts5x are both `other`, but only TVD0 is primary.
struct NameCase {
    const char16_t* key;
    const char16_t* name;
    SensorCategory category;
    bool primary;
};

// Rule order matters where patterns overlap. Ts0P and TaLC are ambient, while Ts5x and Ta0X fall
// through to the SoC area, and Tm0P differs from Tm01 in the same way. Case counts too: Tp01 is a
// CPU core, but tp01 gets the generic name. The key stays in the name, so sensors under one label
// can be told apart.
TEST(SMCClientNaming, FirstMatchingRuleNamesAndGroupsTheKey)
{
    const std::vector<NameCase> cases {
        {u"Ts0P", u"机身 / 外围 (Ts0P)", SensorCategory::ambient, true},
        {u"TW0p", u"机身 / 外围 (TW0p)", SensorCategory::ambient, true},
        {u"Tm0P", u"机身 / 外围 (Tm0P)", SensorCategory::ambient, true},
        {u"TVS0", u"机身 / 外围 (TVS0)", SensorCategory::ambient, true},
        {u"TVD0", u"SoC 芯片热点 (TVD0)", SensorCategory::other, true},
        {u"TCMb", u"SoC 芯片热点 (TCMb)", SensorCategory::other, true},
        {u"Tp01", u"CPU 核心 (Tp01)", SensorCategory::cpu, true},
        {u"Te05", u"CPU 能效核 (Te05)", SensorCategory::cpu, true},
        {u"TC0P", u"CPU 核心 (TC0P)", SensorCategory::cpu, true},
        {u"Tg05", u"GPU 核心 (Tg05)", SensorCategory::gpu, true},
        {u"TG0D", u"GPU 核心 (TG0D)", SensorCategory::gpu, true},
        {u"TH0a", u"SSD 固态硬盘 (TH0a)", SensorCategory::ssd, true},
        {u"TN00", u"SSD 固态硬盘 (TN00)", SensorCategory::ssd, true},
        {u"TN1x", u"硬件传感器 (TN1x)", SensorCategory::other, false},
        {u"TB1T", u"电池传感器 (TB1T)", SensorCategory::battery, true},
        {u"Ts5x", u"SoC 区域 (Ts5x)", SensorCategory::other, false},
        {u"Tm01", u"SoC 封装 (Tm01)", SensorCategory::other, false},
        {u"Ta0X", u"SoC 区域 (Ta0X)", SensorCategory::other, false},
        {u"TaLC", u"机身 / 外围 (TaLC)", SensorCategory::ambient, true},
        {u"TA2P", u"机身 / 外围 (TA2P)", SensorCategory::ambient, true},
        {u"TW1P", u"机身 / 外围 (TW1P)", SensorCategory::ambient, true},
        {u"TR0Z", u"硬件传感器 (TR0Z)", SensorCategory::other, false},
        {u"tp01", u"硬件传感器 (tp01)", SensorCategory::other, false},
        {u"T", u"硬件传感器 (T)", SensorCategory::other, false},
    };
    for (const NameCase& c : cases) {
        const QString key = QString::fromUtf16(c.key);
        const auto [name, category] = ThermalCollector::describeSMCKey(key);
        EXPECT_EQ(name, QString::fromUtf16(c.name)) << key.toStdString();
        EXPECT_EQ(category, c.category) << key.toStdString();
        EXPECT_EQ(ThermalCollector::isPrimaryHardwareSMCKey(key), c.primary) << key.toStdString();
    }
}

TEST(SMCClientNaming, IgnoredKeysAreTheNineAndEveryTzKey)
{
    for (const char16_t* key :
        {u"TNSz", u"TNLc", u"TNVn", u"TVMD", u"TPDF", u"TRDF", u"TTDF", u"TfCE", u"TfCF", u"Tz01", u"TzZZ"})
        EXPECT_TRUE(ThermalCollector::isIgnoredSMCKey(QString::fromUtf16(key)))
            << QString::fromUtf16(key).toStdString();
    // Near misses: other case (TNSZ, TZ01, tz01), an ordinary key, and TNS, which shows that the
    // start of a listed key is not enough.
    for (const char16_t* key : {u"TNSZ", u"TZ01", u"tz01", u"TC0P", u"TNS"})
        EXPECT_FALSE(ThermalCollector::isIgnoredSMCKey(QString::fromUtf16(key)))
            << QString::fromUtf16(key).toStdString();
}

// An empty `fnum` leaves the FNum key out of the table, which must give the same result as a count
// of 0.
struct FanCountCase {
    std::optional<float> fnum;
    std::vector<QString> names;
};

// 2.9 counts as 2 fans, 0.5 as none, and 12 is cut to 8. The rows with 1e30 and -1e30 lie far
// outside an int, where a plain C++ conversion is undefined, so the limit has to apply before the
// conversion. One fan, two fans and larger counts each have their own naming scheme.
TEST_F(SMCClientTest, FanCountIsTruncatedAndClampedAndNamesFollowIt)
{
    const auto numbered = [](int count) {
        std::vector<QString> names;
        for (int i = 1; i <= count; ++i)
            names.push_back(QStringLiteral("风扇 ") + QString::number(i));
        return names;
    };
    const std::vector<FanCountCase> cases {
        {1, {QStringLiteral("主风扇")}},
        {2, {QStringLiteral("左侧风扇"), QStringLiteral("右侧风扇")}},
        {2.9f, {QStringLiteral("左侧风扇"), QStringLiteral("右侧风扇")}},
        {3, numbered(3)},
        {8, numbered(8)},
        {12, numbered(8)},
        {1e30f, numbered(8)},
        {0.5f, {}},
        {0, {}},
        {-3, {}},
        {-1e30f, {}},
        {std::nullopt, {}},
    };
    for (const FanCountCase& c : cases) {
        // A new table and, below, a new client for each case keep keys and scan results of the
        // previous count from leaking in.
        table = FakeSmcUserClient();
        if (c.fnum)
            table.addFlt("FNum", *c.fnum);
        // Speed keys go past the eighth fan, so the limit of eight comes from the count and not
        // from a missing key.
        for (int i = 0; i < 12; ++i)
            table.addFlt("F" + std::to_string(i) + "Ac", 1200.0f + static_cast<float>(i));
        SMCClient& smc = openClient();

        std::vector<QString> names;
        for (const FanReading& fan : smc.readFans())
            names.push_back(fan.name);
        EXPECT_EQ(names, c.names) << "FNum " << (c.fnum ? *c.fnum : -999.0f);
    }
}

// Fan 1 has no minimum and gets 0, and its maximum of 800 is raised to 1000. Fan 2 reports
// negative values, which become 0, and its missing maximum becomes 6000.
TEST_F(SMCClientTest, FanLimitsFallBackAndAreBounded)
{
    table.addUi8("FNum", 3)
        .addFlt("F0Ac", 1800)
        .addFlt("F0Mn", 1200)
        .addFlt("F0Mx", 5800)
        .add("F1Ac", "fpe2", {0x1F, 0x40}) // 2000 rpm in the older encoding
        .addFlt("F1Mx", 800)
        .addFlt("F2Ac", -5)
        .addFlt("F2Mn", -100);
    SMCClient& smc = openClient();

    const std::vector<FanReading> fans = smc.readFans();

    ASSERT_EQ(fans.size(), 3u);
    EXPECT_EQ(fans[0], (FanReading {0, QStringLiteral("风扇 1"), 1800, 1200, 5800}));
    EXPECT_EQ(fans[1], (FanReading {1, QStringLiteral("风扇 2"), 2000, 0, 1000}));
    EXPECT_EQ(fans[2], (FanReading {2, QStringLiteral("风扇 3"), 0, 0, 6000}));
}

// Id and name follow the fan's index and the reported count, not the number of entries returned.
// Otherwise the one remaining fan would be renamed to the single-fan label.
TEST_F(SMCClientTest, FanWithoutCurrentSpeedHasNoEntryButKeepsTheNamesOfTheCount)
{
    table.addUi8("FNum", 2).addFlt("F1Ac", 2100);
    SMCClient& smc = openClient();

    const std::vector<FanReading> fans = smc.readFans();

    ASSERT_EQ(fans.size(), 1u);
    EXPECT_EQ(fans[0].id, 1);
    EXPECT_EQ(fans[0].name, u"右侧风扇");
}

// Tp01 is both primary and a CPU key, so the walk drops the non-primary Ts5x even though its 40
// degrees are plausible.
TEST_F(SMCClientTest, WalkKeepsOnlyPrimaryKeysWhenOneIsAProcessorKey)
{
    table.addUi8("FNum", 0).addFlt("Tp01", 55).addFlt("Ts5x", 40).addKeyCount();
    SMCClient& smc = openClient();

    const auto sensors = smc.readTemperatures();

    EXPECT_EQ(cachedKeys(), (std::vector<QString> {QStringLiteral("Tp01")}));
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_EQ(sensors[0],
        (TemperatureSensor {QStringLiteral("SMC:Tp01"), QStringLiteral("CPU 核心 (Tp01)"),
            SensorCategory::cpu, 55, QStringLiteral("SMC")}));
}

// TH0a and TVD0 are primary, but neither is a CPU key. The narrowing to primary keys then does not
// happen, and Ts5x stays as well.
TEST_F(SMCClientTest, WalkKeepsEveryKeyWhenNoPrimaryKeyIsAProcessorKey)
{
    table.addFlt("TH0a", 38).addFlt("Ts5x", 40).addFlt("TVD0", 60).addKeyCount();
    SMCClient& smc = openClient();

    smc.scanKeysIfNeeded();

    EXPECT_EQ(cachedKeys(),
        (std::vector<QString> {QStringLiteral("TH0a"), QStringLiteral("Ts5x"), QStringLiteral("TVD0")}));
}

// TC1C and TC2C both decode to a plausible 50 (fpe2: 200 / 4), so only their types rule them out.
// FNum and tC5C do not start with a capital T. The last three keys stay: 5 and 130 are the
// inclusive limits.
TEST_F(SMCClientTest, WalkSkipsIgnoredUntypedImplausibleAndUnreadableKeys)
{
    table.addFlt("TNSz", 50)
        .addFlt("Tz01", 50)
        .add("TC1C", "ui16", {0x00, 0x32})
        .add("TC2C", "fpe2", {0x00, 0xC8})
        .addFlt("TC3C", 140)
        .addFlt("TC4C", 4.9f)
        .addFlt("FNum", 50)
        .addFlt("tC5C", 50)
        .addFlt("TC6C", 50)
        .addFlt("TC7C", 50)
        .addFlt("TC8C", 50)
        .addSp78("TC9C", 127.5)
        .addFlt("TCAC", 5)
        .addFlt("TCBC", 130)
        .addKeyCount();
    table.find("TC6C")->infoFails = true;
    table.find("TC7C")->readFails = true;
    // Indices count from 0 in the order of adding. The keys behind this one are still found, so
    // one failed index must not end the walk.
    table.failingIndices.insert(10); // TC8C
    SMCClient& smc = openClient();

    smc.scanKeysIfNeeded();

    EXPECT_EQ(cachedKeys(),
        (std::vector<QString> {QStringLiteral("TC9C"), QStringLiteral("TCAC"), QStringLiteral("TCBC")}));
}

// The expected order differs from the order of adding, where TA0P comes before TC0P: the cache
// follows the fallback list.
TEST_F(SMCClientTest, KeyCountOutsideTheRangeSkipsTheWalkAndProbesTheFallbackList)
{
    for (uint32_t count : {0u, 10000u}) {
        table = FakeSmcUserClient();
        table.addUi32("#KEY", count).addFlt("Tp0D", 61).addFlt("TA0P", 30).addFlt("TC0P", 52);
        SMCClient& smc = openClient();

        smc.readTemperatures();

        EXPECT_EQ(table.indexCalls, 0) << count;
        EXPECT_EQ(cachedKeys(),
            (std::vector<QString> {QStringLiteral("Tp0D"), QStringLiteral("TC0P"), QStringLiteral("TA0P")}))
            << count;
    }
}

// The table has no key count, so the fallback list is used. There a key only has to exist: TC0P is
// cached with a type the walk refuses, and TB0T with a value above the limit.
TEST_F(SMCClientTest, FallbackKeysAreNotTestedByTypeOrValue)
{
    table.add("TC0P", "ui16", {0x00, 0x32}).addFlt("TB0T", 140);
    SMCClient& smc = openClient();

    const auto sensors = smc.readTemperatures();

    EXPECT_EQ(cachedKeys(), (std::vector<QString> {QStringLiteral("TB0T"), QStringLiteral("TC0P")}));
    // The readers decode every type each time and drop the implausible value.
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_EQ(sensors[0].id, u"SMC:TC0P");
    EXPECT_EQ(sensors[0].celsius, 50);
}

TEST_F(SMCClientTest, ScanRunsOnceAndLaterReadingsTouchOnlyCachedKeys)
{
    table.addUi8("FNum", 1).addFlt("F0Ac", 1500).addFlt("Tp01", 55).addFlt("Tp05", 57).addKeyCount();
    SMCClient& smc = openClient();
    smc.readTemperatures();
    smc.readFans();
    const int indexCalls = table.indexCalls;
    // The counters are cleared after the scan, so what follows measures a later reading alone.
    table.reads.clear();
    table.calls = 0;

    // Changing the value between readings proves that only the key and its information are cached,
    // not the temperature.
    table.setValue("Tp01", 66);
    const auto sensors = smc.readTemperatures();

    EXPECT_EQ(table.indexCalls, indexCalls);
    EXPECT_EQ(table.reads, (std::vector<std::string> {"Tp01", "Tp05"}));
    EXPECT_EQ(table.calls, 2); // one exchange per cached key: its information is cached too
    ASSERT_EQ(sensors.size(), 2u);
    EXPECT_EQ(sensors[0].celsius, 66);
}

// The scan flag, not the size of the cache, has to decide whether to scan; testing for an empty
// cache would repeat the walk on every reading. The first readFans() call sends nothing either,
// because the first temperature reading has already settled the fan count.
TEST_F(SMCClientTest, ScanThatFindsNothingIsNotRepeated)
{
    table.addUi8("FNum", 0).addKeyCount();
    SMCClient& smc = openClient();
    EXPECT_TRUE(smc.readTemperatures().empty());
    const int calls = table.calls;

    EXPECT_TRUE(smc.readTemperatures().empty());
    EXPECT_TRUE(smc.readFans().empty());

    EXPECT_TRUE(smc.hasScannedKeys());
    EXPECT_EQ(table.calls, calls);
}

// The two keys drop out for different reasons, a failed read and 131 degrees, just above the
// limit. Both return without a new scan, so a failure must not remove a key from the cache.
TEST_F(SMCClientTest, AKeyThatFailsLaterIsSkippedButStaysCached)
{
    table.addFlt("Tp01", 55).addFlt("Tp05", 57).addKeyCount();
    SMCClient& smc = openClient();
    smc.readTemperatures();

    table.find("Tp01")->readFails = true;
    table.setValue("Tp05", 131);
    EXPECT_TRUE(smc.readTemperatures().empty());

    table.find("Tp01")->readFails = false;
    table.setValue("Tp05", 130);
    EXPECT_EQ(smc.readTemperatures().size(), 2u);
}

TEST_F(SMCClientTest, WithoutTheServiceNothingIsAskedAndNothingReported)
{
    client = std::make_unique<SMCClient>(registry);
    client->open();

    EXPECT_FALSE(client->isOpen());
    EXPECT_TRUE(client->readTemperatures().empty());
    EXPECT_TRUE(client->readFans().empty());
    EXPECT_FALSE(client->readKeyBytes(QStringLiteral("TC0P"), std::nullopt));
    EXPECT_FALSE(client->readKeyInfo(SMCClient::fourCharCode(u"TC0P")));
    // The temperature reading above did not mark the scan as done, because there was no open
    // service to scan.
    EXPECT_FALSE(client->hasScannedKeys());
}

} // namespace
