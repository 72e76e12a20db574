/*
 * Checks SysfsDirectory in two parts: parseInteger() on literal texts, then opening a directory of
 * a made-up tree and reading its attributes. Failures show as empty results.
 */
#include <gtest/gtest.h>

#include "SysfsTree.h"
#include "platform/linux/SysfsDirectory.h"

namespace {

TEST(SysfsDirectory, ParsesOneDecimalIntegerAsTheKernelWritesIt)
{
    // Blanks around the number are allowed, but nothing else may follow it, so "12\n34" is
    // refused. 9223372036854775808 is one past INT64_MAX. The explicit length 3 keeps the zero
    // byte in the view; made from the bare literal, it would end after "12".
    const std::vector<std::pair<std::string_view, std::optional<int64_t>>> cases {
        {"45000\n", 45000},
        {"-5000\n", -5000},
        {"0", 0},
        {"+7", 7},
        {"  12 \t\n", 12},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"1.5", std::nullopt},
        {"12abc", std::nullopt},
        {"0x10", std::nullopt},
        {"12\n34", std::nullopt},
        {std::string_view("12\0", 3), std::nullopt},
        {"N/A", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SysfsDirectory::parseInteger(text), expected) << '"' << text << '"';
}

TEST(SysfsDirectory, ReadsAttributesAndReportsTheOnesThatFail)
{
    SysfsTree tree;
    tree.write("chip/temp1_input", "41000");
    tree.write("chip/temp1_label", "Core 0  ");
    tree.write("chip/long", std::string(100, '1'));
    // This one exists but cannot be read: contains() finds it while both reads give nothing.
    // temp3_input was never written, and contains() tells the two apart.
    tree.breakAttribute("chip/temp2_input");
    const auto chip = SysfsDirectory::open(tree.path("chip"));
    ASSERT_TRUE(chip);

    EXPECT_EQ(chip->readInteger("temp1_input"), 41000);
    EXPECT_EQ(chip->readText("temp1_label"), "Core 0");
    EXPECT_EQ(chip->readInteger("temp2_input"), std::nullopt);
    EXPECT_EQ(chip->readText("temp2_input"), std::nullopt);
    EXPECT_EQ(chip->readInteger("temp3_input"), std::nullopt);
    EXPECT_EQ(chip->readInteger("long"), std::nullopt);
    EXPECT_TRUE(chip->contains("temp2_input"));
    EXPECT_FALSE(chip->contains("temp3_input"));
    EXPECT_FALSE(SysfsDirectory::open(tree.path("chip/temp1_input")));
    EXPECT_FALSE(SysfsDirectory::open(tree.path("missing")));
}

} // namespace
