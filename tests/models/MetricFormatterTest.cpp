/*
 * Checks the text that metrics are turned into, through tables pairing an input with the exact
 * expected string. The fixture switches the process-wide C and Qt locales before a test body and
 * restores them after it, so the tests share global state and cannot run side by side in threads.
 * The number tests pin rounding and sign, and the metric tests add the choice of unit, decimals
 * and fallback text. The fan speed test stands outside the fixture and runs under whatever locale
 * is in force.
 */
#include "models/MetricFormatter.h"
#include "models/NumberText.h"

#include <QLocale>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Inside this namespace the name hides the C library function nan, which <cmath> may also declare
// globally.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Runs every case under a German locale, in the C library and in Qt, so a formatter that
// consulted either would write a decimal comma.
class LocaleFreeTest : public ::testing::Test {
protected:
    // Both old locales are saved before the first assertion, because a failed ASSERT leaves SetUp
    // at once and GoogleTest still calls TearDown, which restores from them.
    void SetUp() override
    {
        // Copied into a string, since the next setlocale call may overwrite the buffer this
        // pointer refers to.
        m_previousC = std::setlocale(LC_ALL, nullptr);
        m_previousQt = QLocale();
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "the de_DE.UTF-8 locale is not installed";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // These checks prove that the comma is really in force in the C library, Qt and printf.
        // Without them the tests could pass while showing nothing about locale independence.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
        ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
        ASSERT_STREQ(buffer, "1,5");
    }

    void TearDown() override
    {
        std::setlocale(LC_ALL, m_previousC.c_str());
        QLocale::setDefault(m_previousQt);
    }

private:
    std::string m_previousC;
    QLocale m_previousQt;
};

using NumberTextTest = LocaleFreeTest;
using MetricFormatterTest = LocaleFreeTest;

TEST_F(NumberTextTest, FixedRoundsTheExactValueHalfToEvenLikePrintf)
{
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit: 0.12
    // and 0.38. 1.005 is stored slightly below its decimal value, so it is no tie and gives 1.00.
    // A negative value that rounds to zero keeps its sign.
    const Case cases[] = {
        {0.5, 0, "0"},
        {1.5, 0, "2"},
        {2.5, 0, "2"},
        {999.5, 0, "1000"},
        {0.125, 2, "0.12"}, // exactly halfway in binary
        {0.375, 2, "0.38"},
        {9.95, 1, "9.9"}, // the double just below 9.95
        {1.005, 2, "1.00"},
        {-0.4, 0, "-0"},
        {-0.0, 1, "-0.0"},
        {1234567.891, 2, "1234567.89"},
        {1e21, 0, "1000000000000000000000"},
        {-2.75, 1, "-2.8"},
        {nan, 1, "nan"},
        {inf, 0, "inf"},
        {-inf, 2, "-inf"},
    };
    for (const Case& c : cases) {
        // Only shown when a case fails. It carries the German comma, so it cannot be compared with
        // the expected text directly.
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.*f", c.decimals, c.value);
        EXPECT_EQ(NumberText::fixed(c.value, c.decimals), QString::fromLatin1(c.expected))
            << c.value << " with " << c.decimals << " decimals; printf under de_DE: " << printed;
    }
}

// The minimum is the delicate case: its magnitude does not fit in int64_t, so negating it first
// would overflow.
TEST_F(NumberTextTest, IntegerHasNoGrouping)
{
    EXPECT_EQ(NumberText::integer(0), QStringLiteral("0"));
    EXPECT_EQ(NumberText::integer(1234567), QStringLiteral("1234567"));
    EXPECT_EQ(
        NumberText::integer(std::numeric_limits<int64_t>::min()), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(
        NumberText::integer(std::numeric_limits<int64_t>::max()), QStringLiteral("9223372036854775807"));
}

TEST_F(MetricFormatterTest, BytesInBinarySteps)
{
    // The unit is chosen before rounding, so 1'048'575 stays in KB and prints as 1024. 2560 is
    // exactly 2.5 KB and goes to the even 2. The largest input is about 2^64, and 2^64 / 2^40
    // gives 16777216 TB.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {2560, "2 KB"},
        {1'048'575, "1024 KB"},
        {1'048'576, "1 MB"},
        {1'073'741'823, "1024 MB"},
        {1'073'741'824, "1.0 GB"},
        {1'610'612'736, "1.5 GB"},
        {1'099'511'627'775, "1024.0 GB"},
        {1'099'511'627'776, "1.00 TB"},
        {std::numeric_limits<uint64_t>::max(), "16777216.00 TB"},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(MetricFormatter::bytes(bytes), QString::fromUtf8(expected)) << bytes;
}

TEST_F(MetricFormatterTest, DiskBytesInDecimalSteps)
{
    struct Case {
        uint64_t bytes;
        const char* full;
        const char* compact;
    };
    // The compact form drops the space and the B once a prefix is used, but plain bytes read the
    // same in both. Unlike compact speeds, 999'999 stays at 1000K here rather than moving up to
    // 1M.
    const Case cases[] = {
        {0, "0 B", "0 B"},
        {999, "999 B", "999 B"},
        {1000, "1 KB", "1K"},
        {999'499, "999 KB", "999K"},
        {999'999, "1000 KB", "1000K"},
        {1'000'000, "1 MB", "1M"},
        {1'000'000'000, "1.0 GB", "1.0G"},
        {1'250'000'000, "1.2 GB", "1.2G"},
        {1'500'000'000'000, "1.50 TB", "1.50T"},
        {245'107'195'904, "245.1 GB", "245.1G"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MetricFormatter::diskBytes(c.bytes, false), QString::fromUtf8(c.full)) << c.bytes;
        EXPECT_EQ(MetricFormatter::diskBytes(c.bytes, true), QString::fromUtf8(c.compact)) << c.bytes;
    }
}

TEST_F(MetricFormatterTest, SpeedInBitsAndBytes)
{
    constexpr double mib = 1'048'576.0;
    struct Case {
        double bytesPerSecond;
        bool useBits;
        const char* full;
        const char* compact;
    };
    // Bytes step by 1024 and bits by 1000 after multiplying by 8: 1'500'000 bytes are 1.43 MB but
    // 12 Mbps. For 999.5 * 1024 the full form rounds to 1000KB/s, while the compact one divides
    // once more and shows 0.976 as 1.0M. Negative and NaN rates read as zero.
    const Case cases[] = {
        {1'500'000, false, "1.4MB/s", "1.4M"},
        {1'500'000, true, "12Mbps", "12M"},
        {512, false, "512B/s", "512B"},
        {512, true, "4Kbps", "4K"},
        {12.5, true, "100bps", "100b"},
        {0, false, "0B/s", "0B"},
        {-5, false, "0B/s", "0B"},
        {-5, true, "0bps", "0b"},
        {nan, false, "0B/s", "0B"},
        {nan, true, "0bps", "0b"},
        // The compact form moves what would print as 1000 into the next step; the full form does not.
        {999.4, false, "999B/s", "999B"},
        {999.5, false, "1000B/s", "1K"},
        {1000, false, "1000B/s", "1K"},
        {1023.6, false, "1024B/s", "1K"},
        {124.9, true, "999bps", "999b"},
        {124.95, true, "1000bps", "1K"},
        {1024, false, "1KB/s", "1K"},
        {999.5 * 1024, false, "1000KB/s", "1.0M"},
        {mib - 511, false, "1024KB/s", "1.0M"},
        {mib, false, "1.0MB/s", "1.0M"},
        // One decimal below q = 9.95, none from there on.
        {9.9 * mib, false, "9.9MB/s", "9.9M"},
        {9.949 * mib, false, "9.9MB/s", "9.9M"},
        {9.95 * mib, false, "10MB/s", "10M"},
        {9.96 * mib, false, "10MB/s", "10M"},
        {999.4 * mib, false, "999MB/s", "999M"},
        {999.5 * mib, false, "1000MB/s", "1.0G"},
        {1024 * mib, false, "1.0GB/s", "1.0G"},
        {312'500'000, true, "2.5Gbps", "2.5G"},
        {124'937'500, true, "1000Mbps", "1.0G"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MetricFormatter::speed(c.bytesPerSecond, c.useBits, false), QString::fromUtf8(c.full))
            << c.bytesPerSecond << (c.useBits ? " in bits" : " in bytes");
        EXPECT_EQ(MetricFormatter::speed(c.bytesPerSecond, c.useBits, true), QString::fromUtf8(c.compact))
            << c.bytesPerSecond << (c.useBits ? " in bits, compact" : " in bytes, compact");
    }
}

TEST_F(MetricFormatterTest, Temperatures)
{
    struct Case {
        double celsius;
        TemperatureUnit unit;
        const char* full;
        const char* shortText;
    };
    // Conversion comes before rounding: 36.6 °C is 97.88 °F, hence 98, whereas rounding first to
    // 37 would give 98.6 and 99. The tie at 0.5 goes to the even 0, and -0.4 keeps its minus sign.
    const Case cases[] = {
        {36.6, TemperatureUnit::fahrenheit, "98°F", "98°"},
        {36.6, TemperatureUnit::celsius, "37°C", "37°"},
        {-3.4, TemperatureUnit::celsius, "-3°C", "-3°"},
        {-0.4, TemperatureUnit::celsius, "-0°C", "-0°"},
        {0.5, TemperatureUnit::celsius, "0°C", "0°"},
        {100, TemperatureUnit::fahrenheit, "212°F", "212°"},
        {-40, TemperatureUnit::fahrenheit, "-40°F", "-40°"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MetricFormatter::temperature(c.celsius, c.unit), QString::fromUtf8(c.full)) << c.celsius;
        EXPECT_EQ(MetricFormatter::temperatureShort(c.celsius, c.unit), QString::fromUtf8(c.shortText))
            << c.celsius;
    }
}

TEST_F(MetricFormatterTest, Uptime)
{
    // Time is cut off, not rounded, and from an hour up only the two largest units show: 90'061 is
    // one day, one hour, one minute and one second, and the last two are dropped.
    // 9223372036854775808.0 is 2^63, the first double too large for int64_t; converting such a
    // value is undefined in C++, so it must be caught beforehand.
    const std::pair<double, const char*> cases[] = {
        {0, "0分钟"},
        {59, "0分钟"},
        {59.9, "0分钟"},
        {60, "1分钟"},
        {3599, "59分钟"},
        {3600, "1小时 0分"},
        {86'399, "23小时 59分"},
        {86'400, "1天 0小时"},
        {90'061, "1天 1小时"},
        {3 * 86'400 + 5 * 3600 + 59, "3天 5小时"},
        {-5, "0分钟"},
        {9.2e18, "106481481481481天 11小时"},
        // Outside the range of a signed 64-bit count of seconds, or not a number at all.
        {9223372036854775808.0, "0分钟"},
        {1e300, "0分钟"},
        {inf, "0分钟"},
        {-inf, "0分钟"},
        {nan, "0分钟"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(MetricFormatter::uptime(seconds), QString::fromUtf8(expected)) << seconds;
}

} // namespace

// The suite name differs from MetricFormatterTest because GoogleTest does not allow TEST and
// TEST_F to share one suite.
TEST(MetricFormatter, FanSpeedIsWholeRevolutionsAndNeverNegative)
{
    // 2544.5 is an exact tie and goes to the even 2544; a negative reading is raised to 0.
    const struct {
        double rpm;
        const char* text;
    } cases[]
        = {{2544.4, "2544 RPM"}, {2544.5, "2544 RPM"}, {0, "0 RPM"}, {-120, "0 RPM"}, {6000, "6000 RPM"}};
    for (const auto& c : cases)
        EXPECT_EQ(MetricFormatter::fanRPM(c.rpm), QString::fromUtf8(c.text)) << c.rpm;
}
