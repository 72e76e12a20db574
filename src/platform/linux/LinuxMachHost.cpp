/*
 * Turns the text of /proc/stat, /proc/meminfo and /proc/loadavg into processor ticks, page counts
 * and load averages. The static parsers touch no member: they eat a string_view from the front
 * with nextLine and nextToken, so the text is never copied. The methods around them keep what must
 * last between readings, namely the highest ticks seen per CPU number and the list of zram swap
 * devices. For the page counts the meminfo values come first, because their SwapTotal decides
 * whether that device list still holds.
 */
#include "platform/linux/LinuxMachHost.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unistd.h>

namespace {

// Cuts the first line off `text` and returns it without its newline. A last line that lacks a
// newline is returned whole and leaves `text` empty, so loops that run until `text` is empty come
// to an end.
std::string_view nextLine(std::string_view& text)
{
    const auto newline = text.find('\n');
    const auto line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    return line;
}

// The next blank-separated token of `line`, removed from it. Scanned by hand: the rows of a
// machine with many processors are read every tick, and a search for any of a set of characters
// looks the set up again for every character of the row.
std::string_view nextToken(std::string_view& line)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t start = 0;
    while (start < line.size() && blank(line[start]))
        ++start;
    std::size_t end = start;
    while (end < line.size() && !blank(line[end]))
        ++end;
    const auto token = line.substr(start, end - start);
    // The blank after the token stays in `line` and is skipped by the next call. At the end of the
    // line the token is empty, which callers take as "no more fields".
    line.remove_prefix(end);
    return token;
}

// The whole token has to be the number: "12x", an empty token and a value too large for T all give
// nothing, and so does "-1" for an unsigned T.
template<typename T> std::optional<T> wholeNumber(std::string_view token)
{
    T value {};
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || error != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    return value;
}

uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    // Compared before adding, since an unsigned a + b would wrap to a small number unnoticed.
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Sums counters that must not wrap; a row whose sum overflows is garbage.
std::optional<uint64_t> checkedSum(std::initializer_list<uint64_t> values)
{
    uint64_t sum = 0;
    for (const uint64_t v : values) {
        if (sum > UINT64_MAX - v)
            return std::nullopt;
        sum += v;
    }
    return sum;
}

constexpr std::size_t statMaxSize = 8 * 1024 * 1024;
constexpr std::size_t smallFileMaxSize = 4096;

} // namespace

// `meminfo` is kept by reference and has to outlive this object. sysconf returns -1 on failure,
// which vmStatistics64 checks for before it divides.
LinuxMachHost::LinuxMachHost(const LinuxRoots& roots, LinuxMeminfo& meminfo)
    : m_roots(roots)
    , m_meminfo(meminfo)
    , m_pageSize(sysconf(_SC_PAGESIZE))
    , m_stat(roots.proc + "/stat", statMaxSize)
    , m_loadavg(roots.proc + "/loadavg", smallFileMaxSize)
{
}

// Reports, counter by counter, the larger of the new value and the one held for that CPU. If idle
// reads 500 and then 498, 500 is reported again until the kernel's value passes it. On failure
// `ticks` is left empty and the held values stay as they were.
bool LinuxMachHost::processorLoad(std::vector<ProcessorTicks>& ticks)
{
    ticks.clear();
    const auto text = m_stat.read();
    if (!text || !parseProcessorRows(*text, m_rows))
        return false;
    // The parser accepts only rising CPU numbers and at least one row, so the last row exists and
    // has the highest number. m_held is indexed by CPU number, not by row: with cpu0 and cpu2
    // present it has three slots while `ticks` gets two entries. It never shrinks, so a CPU that
    // goes offline finds its old maxima when it returns.
    const auto highest = static_cast<std::size_t>(m_rows.back().cpu);
    if (m_held.size() <= highest)
        m_held.resize(highest + 1);
    ticks.reserve(m_rows.size());
    for (const ProcessorRow& row : m_rows) {
        ProcessorTicks& held = m_held[static_cast<std::size_t>(row.cpu)];
        held.user = std::max(held.user, row.ticks.user);
        held.system = std::max(held.system, row.ticks.system);
        held.idle = std::max(held.idle, row.ticks.idle);
        held.nice = std::max(held.nice, row.ticks.nice);
        ticks.push_back(held);
    }
    return true;
}

bool LinuxMachHost::parseProcessorRows(std::string_view text, std::vector<ProcessorRow>& rows)
{
    rows.clear();
    bool inRows = false;
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        if (!line.starts_with("cpu")) {
            // Only a numbered row sets inRows, so lines ahead of the rows are passed over, while
            // the first other line after them ends the scan.
            if (inRows)
                break; // the per-processor rows come first; the rest is of no use here
            continue;
        }
        const auto label = nextToken(line);
        if (label == "cpu")
            continue; // the machine-wide sum
        const auto cpu = wholeNumber<int32_t>(label.substr(3));
        // The strict rise also refuses a repeated CPU number, and the upper bound limits how large
        // processorLoad can make m_held. One bad label rejects the whole text, not just its row.
        if (!cpu || *cpu < 0 || *cpu > maxCpuNumber || (!rows.empty() && *cpu <= rows.back().cpu)) {
            rows.clear();
            return false;
        }
        inRows = true;
        // user nice system idle [iowait irq softirq steal guest guest_nice]; the first four
        // are in every kernel that has this file, the rest count as 0 when missing.
        std::array<uint64_t, 7> field {};
        std::size_t count = 0;
        for (std::string_view token = nextToken(line); !token.empty(); token = nextToken(line)) {
            const auto value = wholeNumber<uint64_t>(token);
            if (!value) {
                rows.clear();
                return false;
            }
            // Fields past the seventh are dropped, but they still have to be numbers for the row
            // to count as well formed.
            if (count < field.size())
                field[count] = *value;
            ++count;
        }
        // For "cpu0 10 1 5 100 20 2 3" this gives system 5+2+3 = 10 and idle 100+20 = 120, with
        // user 10 and nice 1 taken as they are.
        const auto system = checkedSum({field[2], field[5], field[6]});
        const auto idle = checkedSum({field[3], field[4]});
        if (count < 4 || !system || !idle) {
            rows.clear();
            return false;
        }
        rows.push_back({*cpu, {.user = field[0], .system = *system, .idle = *idle, .nice = field[1]}});
    }
    return !rows.empty();
}

// Wired memory is not read anywhere but is what remains of MemTotal once the other groups are
// taken off. With 16 GiB in total, 4 free, 5 anonymous, 5 file-backed or reclaimable and 1
// compressed, 1 GiB is left, or 262144 pages of 4096 bytes.
std::optional<MachHost::VmStatistics> LinuxMachHost::vmStatistics64()
{
    const auto values = m_meminfo.read();
    if (!values || m_pageSize <= 0)
        return std::nullopt;
    const auto page = static_cast<uint64_t>(m_pageSize);
    const uint64_t anon = saturatingAdd(values->activeAnon, values->inactiveAnon);
    const uint64_t fileLru = saturatingAdd(values->activeFile, values->inactiveFile);
    const uint64_t compressor = saturatingAdd(values->zswap, zramSwapBytes(values->swapTotal.value_or(0)));
    const uint64_t accounted = saturatingAdd(
        saturatingAdd(saturatingAdd(values->memFree, anon), saturatingAdd(fileLru, values->kReclaimable)),
        compressor);
    // The groups can add up to more than MemTotal, and the unsigned difference would then wrap to
    // a huge count, so it stops at 0.
    const uint64_t wired = values->memTotal > accounted ? values->memTotal - accounted : 0;
    return VmStatistics {
        .wireCount = wired / page,
        .purgeableCount = 0,
        .compressorPageCount = compressor / page,
        .externalPageCount = saturatingAdd(fileLru, values->kReclaimable) / page,
        .internalPageCount = anon / page,
    };
}

// Sums the memory used by the zram swap devices, keeping their mm_stat files as members between
// calls. A SwapTotal of 0, which also stands for a missing field, drops the device list.
uint64_t LinuxMachHost::zramSwapBytes(uint64_t swapTotal)
{
    if (swapTotal == 0) {
        m_zramSwapTotal = 0;
        m_zramNames.clear();
        m_zramStats.clear();
        return 0;
    }
    // The swap devices change only with swapon/swapoff, which changes SwapTotal as well, so
    // /proc/swaps is read again only then.
    if (m_zramSwapTotal != swapTotal) {
        m_zramSwapTotal = swapTotal;
        m_zramStats.clear();
        LinuxKernelFile swaps(m_roots.proc + "/swaps", 1024 * 1024, LinuxKernelFile::Delivery::records);
        if (const auto text = swaps.read())
            parseZramSwapDevices(*text, m_zramNames);
        else
            m_zramNames.clear();
        for (const std::string& name : m_zramNames)
            m_zramStats.emplace_back(m_roots.sys + "/block/" + name + "/mm_stat", smallFileMaxSize);
    }
    uint64_t total = 0;
    for (LinuxKernelFile& stat : m_zramStats) {
        const auto text = stat.read();
        const auto used = text ? parseZramUsedBytes(*text) : std::nullopt;
        if (!used) {
            // The devices that still answer are added up all the same, so this call returns a
            // partial sum.
            m_zramSwapTotal.reset(); // a device went away; look at /proc/swaps again next time
            continue;
        }
        total = saturatingAdd(total, *used);
    }
    return total;
}

void LinuxMachHost::parseZramSwapDevices(std::string_view text, std::vector<std::string>& names)
{
    names.clear();
    nextLine(text); // the header
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        const auto path = nextToken(line);
        constexpr std::string_view prefix = "/dev/zram";
        if (!path.starts_with(prefix))
            continue;
        const auto number = path.substr(prefix.size());
        // The name becomes part of a sysfs path, so only digits may follow the prefix:
        // "/dev/zram0" gives "zram0", while "/dev/zram0p1" is passed over.
        if (!wholeNumber<uint32_t>(number))
            continue;
        std::string name(path.substr(std::string_view("/dev/").size()));
        // A device listed twice would have its memory counted twice.
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
}

// Skips two fields unchecked and reads the third. Empty or short text ends in an empty token,
// which gives nothing.
std::optional<uint64_t> LinuxMachHost::parseZramUsedBytes(std::string_view text)
{
    std::string_view line = nextLine(text);
    nextToken(line); // orig_data_size
    nextToken(line); // compr_data_size
    return wholeNumber<uint64_t>(nextToken(line)); // mem_used_total
}

int64_t LinuxMachHost::pageSize() const
{
    return m_pageSize;
}

// An unreadable file gives three zeros, which the caller cannot tell from an idle machine.
std::array<double, 3> LinuxMachHost::loadAverages()
{
    const auto text = m_loadavg.read();
    return text ? parseLoadAverages(*text) : std::array<double, 3> {};
}

std::array<double, 3> LinuxMachHost::parseLoadAverages(std::string_view text)
{
    std::array<double, 3> loads {};
    std::string_view line = nextLine(text);
    // Each slot uses up one token even when it is bad, so the later ones keep their places: "0.5 x
    // 0.2" gives 0.5, 0 and 0.2.
    for (double& slot : loads) {
        const auto token = nextToken(line);
        double value = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        // from_chars also accepts "inf" and "nan" for a double, hence the test for a finite value.
        if (!token.empty() && error == std::errc() && end == token.data() + token.size()
            && std::isfinite(value) && value >= 0)
            slot = value;
    }
    return loads;
}
