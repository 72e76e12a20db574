/*
 * Answers named system-value reads from Linux kernel files, writing each value as little-endian
 * bytes or NUL-terminated text into the caller's buffer. byName matches the name, reads and parses
 * its source, and passes the result to a deliver helper, which answers an empty buffer with the
 * width, fails on a short one and otherwise copies the value. A source that cannot be read or
 * parsed yields nothing rather than a default. Most values are read afresh on every call; the
 * meminfo reader and the pressure file are kept between calls, the latter behind a mutex.
 */
#include "platform/linux/LinuxSysctl.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace {

// PerfLevel holds its name as a view, so these must keep static storage: the levels returned to
// callers point straight at them. They also serve as the class keys that perfLevelsFromClasses
// compares.
constexpr std::string_view performanceName = "Performance";
constexpr std::string_view efficiencyName = "Efficiency";
constexpr std::size_t smallFileMaxSize = 4096;
// Also the limit for /proc/stat, which like cpuinfo grows with the number of processors.
constexpr std::size_t cpuinfoMaxSize = 16 * 1024 * 1024;

// Cuts the first line off `text` and returns it without its newline, as a view into the same
// characters. A last line without a newline leaves `text` empty, which is what ends the callers'
// loops; "a\nb" gives "a", then "b".
std::string_view nextLine(std::string_view& text)
{
    const auto newline = text.find('\n');
    const auto line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    return line;
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of blanks alone must leave here, since substr would throw on a start of npos.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Accepts a token only if all of it is one number in T's range: "8 ", "+8" and the empty token
// fail. A minus sign passes for signed types, so callers check the range themselves.
template<typename T> std::optional<T> wholeNumber(std::string_view token)
{
    T value {};
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || error != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxSize = smallFileMaxSize,
    LinuxKernelFile::Delivery delivery = LinuxKernelFile::Delivery::onePiece)
{
    LinuxKernelFile file(path, maxSize, delivery);
    const auto text = file.read();
    if (!text)
        return std::nullopt;
    // Copied into a string of its own, because `file` ends with this function.
    return std::string(*text);
}

// Copies a value of an exact width: an empty buffer asks for the width, a smaller one fails.
std::optional<std::size_t> deliver(std::span<const std::byte> value, std::span<std::byte> buffer)
{
    if (buffer.empty())
        return value.size();
    if (buffer.size() < value.size())
        return std::nullopt;
    std::copy(value.begin(), value.end(), buffer.begin());
    return value.size();
}

// Writes the bytes lowest first whatever the host's own order: an int32_t of 258 becomes 02 01 00
// 00. The caller must leave sizeof(T) bytes in `out` from `offset` on.
template<typename T> void storeLittleEndian(std::span<std::byte> out, std::size_t offset, T value)
{
    using U = std::make_unsigned_t<T>;
    auto bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out[offset + i] = static_cast<std::byte>(bits & 0xFFu);
        bits = static_cast<U>(bits >> 8);
    }
}

// The width a reader sees is that of T, so changing the type a value is computed in changes the
// answer: an int32_t count is always 4 bytes.
template<typename T> std::optional<std::size_t> deliverNumber(T value, std::span<std::byte> buffer)
{
    std::array<std::byte, sizeof(T)> bytes {};
    storeLittleEndian(bytes, 0, value);
    return deliver(bytes, buffer);
}

// Does not go through deliver because the NUL lies outside the view. A text of 7 characters
// reports 8, and a buffer of exactly 7 fails.
std::optional<std::size_t> deliverText(std::string_view text, std::span<std::byte> buffer)
{
    // The value carries its terminating NUL, as the readers expect.
    const std::size_t length = text.size() + 1;
    if (buffer.empty())
        return length;
    if (buffer.size() < length)
        return std::nullopt;
    std::memcpy(buffer.data(), text.data(), text.size());
    buffer[text.size()] = std::byte {0};
    return length;
}

// "hw.perflevel<N><suffix>" → N, written without a sign or leading zeros.
std::optional<int32_t> perfLevelIndex(std::string_view name, std::string_view suffix)
{
    constexpr std::string_view prefix = "hw.perflevel";
    if (!name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    // For "hw.perflevel0.name" this takes 18 - 12 - 5 = 1 character, "0". The suffixes in use
    // cannot overlap the prefix, so the subtraction does not wrap.
    const auto digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // "01" is refused so that it does not become a second name for level 1; a lone "0" passes.
    if (digits.size() > 1 && digits.front() == '0')
        return std::nullopt;
    const auto index = wholeNumber<int32_t>(digits);
    if (!index || *index < 0)
        return std::nullopt;
    return index;
}

// Changes only A to Z, independent of the locale; bytes of other characters stay as they are.
std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

} // namespace

// Holds `meminfo` by reference, so it must outlive this object; the roots are copied.
LinuxSysctl::LinuxSysctl(const LinuxRoots& roots, LinuxMeminfo& meminfo, MibReader mibReader)
    : m_roots(roots)
    , m_meminfo(meminfo)
    , m_mibReader(std::move(mibReader))
    , m_pressure(roots.proc + "/pressure/memory", smallFileMaxSize)
{
}

// An unknown name and an unreadable source both give nothing. Asking for the width and then for
// the value evaluates the source twice, so a text may have changed its length in between.
std::optional<std::size_t> LinuxSysctl::byName(std::string_view name, std::span<std::byte> buffer)
{
    if (name == "machdep.cpu.brand_string") {
        const auto cpuinfo
            = readSmallFile(m_roots.proc + "/cpuinfo", cpuinfoMaxSize, LinuxKernelFile::Delivery::records);
        const auto model = cpuinfo ? parseModelName(*cpuinfo) : std::nullopt;
        return model ? deliverText(*model, buffer) : std::nullopt;
    }
    if (name == "hw.model") {
        const auto model = machineModel();
        return model ? deliverText(*model, buffer) : std::nullopt;
    }
    if (name == "hw.ncpu") {
        const auto count = onlineProcessorCount(m_roots);
        return count ? deliverNumber(*count, buffer) : std::nullopt;
    }
    if (name == "hw.memsize") {
        const auto values = m_meminfo.read(meminfoShareAge);
        return values ? deliverNumber(values->memTotal, buffer) : std::nullopt;
    }
    if (name == "vm.swapusage")
        return swapUsage(buffer);
    if (name == "kern.memorystatus_vm_pressure_level") {
        const auto level = currentPressureLevel();
        return level ? deliverNumber(*level, buffer) : std::nullopt;
    }
    if (name == "hw.nperflevels") {
        const auto levels = perfLevels();
        if (levels.empty())
            return std::nullopt; // one kind of processor: no levels, as on machines without them
        return deliverNumber(static_cast<int32_t>(levels.size()), buffer);
    }
    // A name with another suffix gives no index here and falls through to the next test. An index
    // past the last level fails, as does every index when there are no levels.
    if (const auto index = perfLevelIndex(name, ".name")) {
        const auto levels = perfLevels();
        if (static_cast<std::size_t>(*index) >= levels.size())
            return std::nullopt;
        return deliverText(levels[static_cast<std::size_t>(*index)].name, buffer);
    }
    if (const auto index = perfLevelIndex(name, ".logicalcpu")) {
        const auto levels = perfLevels();
        if (static_cast<std::size_t>(*index) >= levels.size())
            return std::nullopt;
        return deliverNumber(levels[static_cast<std::size_t>(*index)].logicalCpus, buffer);
    }
    return std::nullopt;
}

std::optional<std::size_t> LinuxSysctl::byMib(std::span<const int> mib, std::span<std::byte> buffer)
{
    // Calling an empty std::function would throw.
    if (!m_mibReader)
        return std::nullopt;
    return m_mibReader(mib, buffer);
}

std::optional<std::size_t> LinuxSysctl::swapUsage(std::span<std::byte> buffer)
{
    const auto values = m_meminfo.read(meminfoShareAge);
    // These test whether the fields are present, not whether they are zero: a machine reporting no
    // swap still gets a record, with zero totals.
    if (!values || !values->swapTotal || !values->swapFree)
        return std::nullopt;
    const uint64_t total = *values->swapTotal;
    const uint64_t available = *values->swapFree;
    const long pageSize = sysconf(_SC_PAGESIZE);
    std::array<std::byte, SwapUsage::size> record {};
    storeLittleEndian(record, SwapUsage::totalOffset, total);
    storeLittleEndian(record, SwapUsage::availOffset, available);
    // Avoids wrapping to a huge value should more be free than there is in total; 8 GiB with 3 GiB
    // free gives 5 GiB used.
    storeLittleEndian(record, SwapUsage::usedOffset, total > available ? total - available : uint64_t {0});
    // sysconf returns -1 on failure, which the clamp turns into 0.
    storeLittleEndian(record, SwapUsage::pageSizeOffset,
        static_cast<uint32_t>(std::clamp<long>(pageSize, 0, static_cast<long>(UINT32_MAX))));
    return deliver(record, buffer);
}

std::optional<int32_t> LinuxSysctl::currentPressureLevel()
{
    std::optional<MemoryPressure> pressure;
    {
        // Held through the parsing too, so the text is used up before another thread reads through
        // the same object. The meminfo read below needs no part of this lock.
        const std::scoped_lock lock(m_pressureMutex);
        // An unreadable or malformed pressure file leaves `pressure` empty, and the level then
        // rests on meminfo alone.
        if (const auto text = m_pressure.read())
            pressure = parseMemoryPressure(*text);
    }
    return pressureLevel(pressure, m_meminfo.read(meminfoShareAge));
}

std::optional<int32_t> LinuxSysctl::pressureLevel(
    const std::optional<MemoryPressure>& pressure, const std::optional<LinuxMeminfo::Values>& meminfo)
{
    // A total of zero counts as no memory reading, which also keeps the division below from
    // dividing by zero.
    const bool haveMemory = meminfo && meminfo->memAvailable && meminfo->memTotal > 0;
    if (!pressure && !haveMemory)
        return std::nullopt;
    // A missing source takes the value that cannot raise the level: a share of 1 here, stalls of 0
    // below.
    double availableShare = 1;
    if (haveMemory)
        availableShare = static_cast<double>(*meminfo->memAvailable) / static_cast<double>(meminfo->memTotal);
    const MemoryPressure stall = pressure.value_or(MemoryPressure {});
    // The critical limits are tested first, because values that reach them would also satisfy the
    // warning test. With `some` at 5, `full` at 3 and half the memory available, this test fails
    // and the next gives 2 through `full`.
    if (stall.fullAvg10 >= 10 || stall.someAvg10 >= 40 || availableShare < 0.03)
        return 4;
    if (stall.someAvg10 >= 10 || stall.fullAvg10 >= 2 || availableShare < 0.10)
        return 2;
    return 1;
}

// Reads "some avg10=12.50 avg60=..." as 12.5. Lines of other kinds are skipped, but a "some" or
// "full" line without a usable avg10 fails the whole text, so a half-read file never passes for
// low pressure.
std::optional<LinuxSysctl::MemoryPressure> LinuxSysctl::parseMemoryPressure(std::string_view text)
{
    std::optional<double> some;
    std::optional<double> full;
    while (!text.empty()) {
        const auto line = nextLine(text);
        const bool isSome = line.starts_with("some ");
        if (!isSome && !line.starts_with("full "))
            continue;
        const auto at = line.find(" avg10=");
        if (at == std::string_view::npos)
            return std::nullopt;
        // 7 is the length of " avg10="; the value runs to the next space or, without one, to the
        // end of the line.
        auto value = line.substr(at + 7);
        value = value.substr(0, value.find(' '));
        double number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // from_chars also accepts "inf" and "nan", hence the test for a finite number.
        if (value.empty() || error != std::errc() || end != value.data() + value.size()
            || !std::isfinite(number) || number < 0)
            return std::nullopt;
        (isSome ? some : full) = number;
    }
    if (!some)
        return std::nullopt;
    return MemoryPressure {.someAvg10 = *some, .fullAvg10 = full.value_or(0)};
}

std::optional<std::string> LinuxSysctl::parseModelName(std::string_view cpuinfo)
{
    while (!cpuinfo.empty()) {
        const auto line = nextLine(cpuinfo);
        if (!line.starts_with("model name"))
            continue;
        const auto colon = line.find(':');
        // The text before the first colon must be the key alone, apart from blanks, so a longer
        // key that starts the same way is passed over. Later colons belong to the value.
        if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "model name")
            continue;
        const auto value = trimmed(line.substr(colon + 1));
        // A blank first name ends the search; later processors' rows are not tried.
        if (value.empty())
            return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

bool LinuxSysctl::isPlaceholderName(std::string_view name)
{
    // Entries must be lower case and trimmed, since the name is brought to that form before
    // comparing. The whole name has to match, and the empty entry makes a blank file a
    // placeholder.
    static constexpr std::array<std::string_view, 19> placeholders {"", "to be filled by o.e.m.",
        "to be filled by oem", "system product name", "system name", "product name", "default string",
        "default", "not applicable", "not specified", "not available", "none", "oem", "o.e.m.", "unknown",
        "all series", "type1productconfigid", "invalid", "empty"};
    const std::string lower = asciiLower(trimmed(name));
    return std::find(placeholders.begin(), placeholders.end(), lower) != placeholders.end();
}

std::optional<std::string> LinuxSysctl::machineModel() const
{
    // Boards sold without a system around them often leave the product name at a firmware
    // placeholder while the board name is real.
    for (const char* file : {"/class/dmi/id/product_name", "/class/dmi/id/board_name"}) {
        const auto text = readSmallFile(m_roots.sys + file);
        if (text && !isPlaceholderName(*text))
            return std::string(trimmed(*text));
    }
    // Machines without DMI (most ARM boards) name themselves in the device tree, as one
    // NUL-terminated string.
    if (const auto text = readSmallFile(m_roots.proc + "/device-tree/model")) {
        // Cut at the NUL before trimming, as trimmed does not count NUL as a blank. Without a NUL
        // the whole text is kept.
        const auto model = trimmed(std::string_view(*text).substr(0, text->find('\0')));
        if (!model.empty())
            return std::string(model);
    }
    return std::nullopt;
}

std::optional<int32_t> LinuxSysctl::onlineProcessorCount(const LinuxRoots& roots)
{
    std::vector<int32_t> online;
    // A readable but empty list parses well, so it is tested separately and also leads on to
    // /proc/stat.
    if (const auto text = readSmallFile(roots.sys + "/devices/system/cpu/online");
        text && parseCpuList(*text, online) && !online.empty())
        return static_cast<int32_t>(online.size());
    // Without the sysfs list, /proc/stat has one "cpuN" row per online processor.
    const auto stat = readSmallFile(roots.proc + "/stat", cpuinfoMaxSize, LinuxKernelFile::Delivery::records);
    if (!stat)
        return std::nullopt;
    int32_t count = 0;
    std::string_view text = *stat;
    while (!text.empty()) {
        const auto line = nextLine(text);
        // The summary row "cpu  ..." has a space in fourth place and is not counted.
        if (line.size() > 3 && line.starts_with("cpu") && line[3] >= '0' && line[3] <= '9')
            ++count;
    }
    return count > 0 ? std::optional(count) : std::nullopt;
}

// Expands "0-3,8" to 0, 1, 2, 3, 8. The result is strictly rising, which the binary searches in
// perfLevels depend on, and `cpus` is left empty on failure.
bool LinuxSysctl::parseCpuList(std::string_view text, std::vector<int32_t>& cpus)
{
    cpus.clear();
    text = trimmed(text);
    if (text.empty())
        return true; // an empty set
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const auto dash = part.find('-');
        const auto first = wholeNumber<int32_t>(part.substr(0, dash));
        const auto last
            = dash == std::string_view::npos ? first : wholeNumber<int32_t>(part.substr(dash + 1));
        // Refuses reversed ranges such as "3-1" and repeats or overlaps such as "0-3,3". The upper
        // bound keeps one huge range from filling memory and the loop counter below from
        // overflowing.
        if (!first || !last || *first < 0 || *last < *first || *last > 65535
            || (!cpus.empty() && *first <= cpus.back())) {
            cpus.clear();
            return false;
        }
        for (int32_t cpu = *first; cpu <= *last; ++cpu)
            cpus.push_back(cpu);
    }
    return true;
}

std::vector<LinuxSysctl::PerfLevel> LinuxSysctl::perfLevelsFromClasses(
    const std::vector<std::string_view>& classOfCpu)
{
    std::vector<PerfLevel> runs;
    for (const std::string_view name : classOfCpu) {
        // One processor without a class drops all levels, as the counts would otherwise not add up
        // to the processors online.
        if (name.empty())
            return {};
        if (!runs.empty() && runs.back().name == name) {
            ++runs.back().logicalCpus;
            continue;
        }
        if (std::any_of(runs.begin(), runs.end(), [&](const PerfLevel& run) { return run.name == name; }))
            return {}; // a class split in two cannot be told apart by processor index
        runs.push_back({name, 1});
    }
    if (runs.size() < 2)
        return {};
    // Four "Performance" processors followed by two "Efficiency" ones become level 0 "Efficiency"
    // with 2 and level 1 "Performance" with 4.
    std::reverse(runs.begin(), runs.end());
    return runs;
}

std::vector<LinuxSysctl::PerfLevel> LinuxSysctl::perfLevels() const
{
    std::vector<int32_t> online;
    const auto onlineText = readSmallFile(m_roots.sys + "/devices/system/cpu/online");
    if (!onlineText || !parseCpuList(*onlineText, online) || online.empty())
        return {};
    std::vector<std::string_view> classes(online.size());

    // Hybrid x86 processors name their two kinds of core through the performance counters.
    const auto coreText = readSmallFile(m_roots.sys + "/devices/cpu_core/cpus");
    const auto atomText = readSmallFile(m_roots.sys + "/devices/cpu_atom/cpus");
    // Both lists are needed; with only one of them the capacities decide.
    if (coreText && atomText) {
        std::vector<int32_t> core;
        std::vector<int32_t> atom;
        if (!parseCpuList(*coreText, core) || !parseCpuList(*atomText, atom))
            return {};
        // Walks the online processors, so offline ones in either list are not counted. One found
        // in neither list keeps an empty class, which makes perfLevelsFromClasses return no
        // levels.
        for (std::size_t i = 0; i < online.size(); ++i) {
            if (std::binary_search(core.begin(), core.end(), online[i]))
                classes[i] = performanceName;
            else if (std::binary_search(atom.begin(), atom.end(), online[i]))
                classes[i] = efficiencyName;
        }
        return perfLevelsFromClasses(classes);
    }

    // Elsewhere the scheduler's capacity of each processor tells big from little.
    std::vector<int64_t> capacity(online.size());
    for (std::size_t i = 0; i < online.size(); ++i) {
        const auto text = readSmallFile(
            m_roots.sys + "/devices/system/cpu/cpu" + std::to_string(online[i]) + "/cpu_capacity");
        const auto value = text ? wholeNumber<int64_t>(trimmed(*text)) : std::nullopt;
        // One processor without a usable capacity means no levels, since the comparison needs them
        // all.
        if (!value || *value <= 0)
            return {};
        capacity[i] = *value;
    }
    // Makes two classes however many capacities there are: 160, 160, 498, 1024 gives two
    // "Efficiency" and two "Performance". If all are equal, every processor is "Efficiency", and
    // that single class yields no levels.
    const int64_t lowest = *std::min_element(capacity.begin(), capacity.end());
    for (std::size_t i = 0; i < online.size(); ++i)
        classes[i] = capacity[i] == lowest ? efficiencyName : performanceName;
    return perfLevelsFromClasses(classes);
}
