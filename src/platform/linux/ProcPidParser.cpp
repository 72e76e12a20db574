/*
 * Reads numbers out of the kernel's process files by cutting views of the text, without copying
 * it. The stat and statm parsers go by position: nextField() moves the view it is given forward,
 * so the order of calls decides which field comes out. parseStatus() goes by line prefix instead,
 * and a malformed line there leaves its value absent while the other lines still count. Digits end
 * up in parseUnsigned(), or in parseSigned() for the parent pid, and both insist that the whole
 * field is a number.
 */
#include "platform/linux/ProcPidParser.h"

#include <charconv>

namespace {

// Splits off the next field of blank-separated text; empty when there is none.
std::string_view nextField(std::string_view& text)
{
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    const std::size_t end = text.find(' ');
    const std::string_view field = text.substr(0, end);
    // The blank stays in front of the rest and is skipped by the next call: " 12 34" gives "12"
    // and leaves " 34". A line break is no separator here, so callers strip it first.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    return field;
}

std::optional<int64_t> parseSigned(std::string_view text)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character that does not fit, so the end is compared as
    // well; otherwise "12x" would pass as 12.
    if (text.empty() || error != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "   1234 kB" in bytes.
std::optional<uint64_t> parseKilobytes(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);
    if (!text.ends_with(" kB"))
        return std::nullopt;
    text.remove_suffix(3);
    const auto kilobytes = ProcPidParser::parseUnsigned(text);
    // Larger values would wrap around in the multiplication. "   1234 kB" passes and gives
    // 1263616.
    if (!kilobytes || *kilobytes > UINT64_MAX / 1024)
        return std::nullopt;
    return *kilobytes * 1024;
}

} // namespace

std::optional<uint64_t> ProcPidParser::parseUnsigned(std::string_view text)
{
    uint64_t value = 0;
    // The first character must be a digit, which turns down signs and leading blanks.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number above UINT64_MAX sets the error, and trailing characters leave the end short of the
    // text's end.
    if (error != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<ProcPidParser::Stat> ProcPidParser::parseStat(std::string_view text)
{
    const std::size_t open = text.find('(');
    // Searching backwards keeps a name with its own parentheses whole: "12 (a) b) S 1" gives the
    // name "a) b" and leaves " S 1" for the field loop.
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    std::string_view pid = text.substr(0, open);
    if (!pid.ends_with(' '))
        return std::nullopt;
    pid.remove_suffix(1);
    // The pid is checked as part of the line's form but not handed back.
    if (!parseUnsigned(pid))
        return std::nullopt;

    Stat stat;
    stat.comm = text.substr(open + 1, close - open - 1);
    std::string_view rest = text.substr(close + 1);
    if (rest.ends_with('\n'))
        rest.remove_suffix(1);

    // Field 3 is the first after the name; read up to field 22, the start time, and the two
    // sizes after it where the line has them.
    const auto unsignedInto = [](std::string_view value, uint64_t& into) {
        // Leaves the target untouched when the field is no number, and reports that so the whole
        // line is rejected.
        const auto number = parseUnsigned(value);
        if (number)
            into = *number;
        return number.has_value();
    };
    for (int field = 3; field <= 24; ++field) {
        const std::string_view value = nextField(rest);
        // A line may end after field 22, which leaves the sizes absent. An earlier end falls
        // through with an empty value and is rejected below.
        if (value.empty() && field > 22)
            break;
        // Fields without a case of their own need only be there; their content is not checked.
        bool valid = !value.empty();
        switch (field) {
        case 3:
            valid = value.size() == 1;
            stat.state = valid ? value.front() : '\0';
            break;
        case 4:
            if (const auto ppid = parseSigned(value))
                stat.ppid = *ppid;
            else
                valid = false;
            break;
        case 9:
            valid = unsignedInto(value, stat.flags);
            break;
        case 10:
            valid = unsignedInto(value, stat.minorFaults);
            break;
        case 12:
            valid = unsignedInto(value, stat.majorFaults);
            break;
        case 23:
            // Optional only by absence: a field 23 or 24 that is present but no number rejects the
            // line.
            stat.virtualSize = parseUnsigned(value);
            valid = stat.virtualSize.has_value();
            break;
        case 24:
            stat.residentPages = parseUnsigned(value);
            valid = stat.residentPages.has_value();
            break;
        case 14:
            valid = unsignedInto(value, stat.utime);
            break;
        case 15:
            valid = unsignedInto(value, stat.stime);
            break;
        case 22:
            valid = unsignedInto(value, stat.startTime);
            break;
        default:
            break;
        }
        if (!valid)
            return std::nullopt;
    }
    return stat;
}

ProcPidParser::StatusMemory ProcPidParser::parseStatus(std::string_view text)
{
    StatusMemory memory;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        takeStatusLine(text.substr(0, end), memory);
        // Steps over the line break too, or takes everything when the last line has none, so the
        // loop always ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return memory;
}

void ProcPidParser::takeStatusLine(std::string_view line, StatusMemory& memory)
{
    // The number cut off is the prefix's length with its colon. If a line comes twice, the later
    // one replaces the earlier, even with nothing.
    if (line.starts_with("RssAnon:"))
        memory.rssAnon = parseKilobytes(line.substr(8));
    else if (line.starts_with("VmSwap:"))
        memory.vmSwap = parseKilobytes(line.substr(7));
}

std::optional<uint64_t> ProcPidParser::parseStatmResidentPages(std::string_view text)
{
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    // The first field is not used, but it must be a number, and taking it moves the view on to the
    // second.
    if (!parseUnsigned(nextField(text)))
        return std::nullopt;
    return parseUnsigned(nextField(text));
}

std::optional<uint64_t> ProcPidParser::parseStatmAnonymousPages(std::string_view text)
{
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    if (!parseUnsigned(nextField(text)))
        return std::nullopt;
    const auto resident = parseUnsigned(nextField(text));
    const auto shared = parseUnsigned(nextField(text));
    // The comparison also keeps the unsigned subtraction from wrapping around. For "5000 1200 300"
    // the result is 1200 - 300 = 900 pages.
    if (!resident || !shared || *shared > *resident)
        return std::nullopt;
    return *resident - *shared;
}
