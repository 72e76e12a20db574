/*
 * Feeds literal /proc text to ProcPidParser and checks the values it takes out of stat, status and
 * statm. Malformed or missing input must give an empty optional, not a zero or a partial number;
 * for status this is judged for each of the two values on its own.
 */
#include "platform/linux/ProcPidParser.h"

#include <gtest/gtest.h>

namespace {

// Starts with the state, the first field after the name. Counted from there, flags is the 7th item
// (4194304), utime and stime are the 12th and 13th (7 and 3), and the start time is the 20th
// (4567).
constexpr std::string_view tail
    = "S 1 9 9 0 -1 4194304 10 0 0 0 7 3 0 0 20 0 1 0 4567 1000 20 18446744073709551615";

std::string statWith(std::string_view head, std::string_view rest = tail)
{
    return std::string(head) + ' ' + std::string(rest) + '\n';
}

TEST(ProcPidParser, StatFieldsAreCountedAfterTheLastParenthesis)
{
    // The name reaches from the first opening parenthesis to the last closing one, so its own
    // spaces and parentheses must not shift the fields after it.
    const std::string text = statWith("9 (a) b (c))");
    const auto stat = ProcPidParser::parseStat(text);

    ASSERT_TRUE(stat.has_value());
    EXPECT_EQ(stat->comm, "a) b (c)");
    EXPECT_EQ(stat->state, 'S');
    EXPECT_EQ(stat->ppid, 1);
    EXPECT_EQ(stat->flags, 4194304U);
    EXPECT_EQ(stat->utime, 7U);
    EXPECT_EQ(stat->stime, 3U);
    EXPECT_EQ(stat->startTime, 4567U);
}

TEST(ProcPidParser, MalformedStatGivesNothing)
{
    // The first five break the part up to the name: nothing at all, no closing or no opening
    // parenthesis, a pid that is no number, no pid. The others have one bad field each: start time
    // absent, utime negative, state of two letters, stime beyond 64 bits, flags in hexadecimal.
    const std::string cases[] = {
        "",
        "9 (cut",
        "9 cut) S 1",
        statWith("x (a)"),
        statWith("(a)"),
        statWith("9 (a)", "S 1 9 9 0 -1 4194304 10 0 0 0 7 3 0 0 20 0 1 0"), // no start time
        statWith("9 (a)", "S 1 9 9 0 -1 4194304 10 0 0 0 -7 3 0 0 20 0 1 0 4567"),
        statWith("9 (a)", "SS 1 9 9 0 -1 4194304 10 0 0 0 7 3 0 0 20 0 1 0 4567"),
        statWith("9 (a)", "S 1 9 9 0 -1 4194304 10 0 0 0 7 99999999999999999999999 0 0 20 0 1 0 4567"),
        statWith("9 (a)", "S 1 9 9 0 -1 0x10 10 0 0 0 7 3 0 0 20 0 1 0 4567"),
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(ProcPidParser::parseStat(text).has_value()) << text;
}

TEST(ProcPidParser, StatusMemoryLines)
{
    struct Case {
        std::string_view text;
        std::optional<uint64_t> rssAnon;
        std::optional<uint64_t> vmSwap;
    };
    // The overflow case is 2^54 kB: times 1024 it is 2^64, one more than uint64_t holds. Names
    // must match whole, so XRssAnon and RssAnonymous count for nothing.
    const Case cases[] = {
        {"Name:\tx\nRssAnon:\t    12 kB\nVmSwap:\t       3 kB\n", 12 * 1024, 3 * 1024},
        {"RssAnon:\t12 kB", 12 * 1024, std::nullopt}, // no final line break
        {"RssAnon:\t12 MB\nVmSwap:\t-3 kB\n", std::nullopt, std::nullopt},
        {"RssAnon:\t\nVmSwap: kB\n", std::nullopt, std::nullopt},
        {"RssAnon:\t99999999999999999999 kB\n", std::nullopt, std::nullopt},
        {"RssAnon:\t18014398509481984 kB\n", std::nullopt, std::nullopt}, // bytes would overflow
        {"XRssAnon:\t12 kB\nRssAnonymous: 1 kB\n", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto memory = ProcPidParser::parseStatus(c.text);
        EXPECT_EQ(memory.rssAnon, c.rssAnon);
        EXPECT_EQ(memory.vmSwap, c.vmSwap);
    }
}

TEST(ProcPidParser, StatmResidentPages)
{
    EXPECT_EQ(ProcPidParser::parseStatmResidentPages("5300 3000 2250 10 0 800 0\n"), 3000U);
    EXPECT_EQ(ProcPidParser::parseStatmResidentPages("5300"), std::nullopt);
    EXPECT_EQ(ProcPidParser::parseStatmResidentPages("garbage\n"), std::nullopt);
    EXPECT_EQ(ProcPidParser::parseStatmResidentPages("1 -2 3\n"), std::nullopt);
}

TEST(ProcPidParser, StatmAnonymousPages)
{
    // Resident pages less shared ones: 3000 - 2250 = 750.
    EXPECT_EQ(ProcPidParser::parseStatmAnonymousPages("5300 3000 2250 10 0 800 0\n"), 750U);
    EXPECT_EQ(ProcPidParser::parseStatmAnonymousPages("0 0 0 0 0 0 0\n"), 0U);
    EXPECT_EQ(ProcPidParser::parseStatmAnonymousPages("5300 3000\n"), std::nullopt);
    // More shared than resident pages: 2000 - 2250 would wrap round in an unsigned number, so
    // there is no result.
    EXPECT_EQ(ProcPidParser::parseStatmAnonymousPages("5300 2000 2250 10 0 800 0\n"), std::nullopt);
    EXPECT_EQ(ProcPidParser::parseStatmAnonymousPages("garbage\n"), std::nullopt);
}

} // namespace
