/*
 * Reads /proc/meminfo, turns the wanted fields into bytes and keeps the last result with the time
 * it was taken. A caller that allows some age may get that kept result, while the others cause a
 * new read. One mutex covers the check, the read and the update, so threads that ask together take
 * turns and the later ones can share what the first one read.
 */
#include "platform/linux/LinuxMeminfo.h"

#include <array>
#include <charconv>

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// "<digits> kB" as bytes.
std::optional<uint64_t> kilobytes(std::string_view value)
{
    // For "  16384 kB" the blanks go first, then the unit, and 16384 * 1024 = 16777216 is
    // returned.
    value = trimmed(value);
    constexpr std::string_view unit = " kB";
    if (!value.ends_with(unit))
        return std::nullopt;
    value.remove_suffix(unit.size());
    uint64_t kb = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), kb);
    if (error != std::errc() || end != value.data() + value.size() || value.empty())
        return std::nullopt;
    // A larger count would wrap in the multiplication below.
    if (kb > UINT64_MAX / 1024)
        return std::nullopt;
    return kb * 1024;
}

} // namespace

LinuxMeminfo::LinuxMeminfo(const LinuxRoots& roots)
    : m_file(roots.proc + "/meminfo")
{
}

std::optional<LinuxMeminfo::Values> LinuxMeminfo::read(std::chrono::steady_clock::duration maxAge)
{
    const std::scoped_lock lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    // The default age of zero forces a new read even when the clock has not moved since the last
    // one.
    if (m_readAt && maxAge > std::chrono::steady_clock::duration::zero() && now - *m_readAt <= maxAge)
        return m_last;
    const auto text = m_file.read();
    // A failure is kept like a success: callers that accept the kept result get nothing as well
    // until it is too old for them.
    m_last = text ? parse(*text) : std::nullopt;
    m_readAt = now;
    return m_last;
}

std::optional<LinuxMeminfo::Values> LinuxMeminfo::parse(std::string_view text)
{
    Values values;
    // The order has to match `names` below, because one index serves the enum, the names and
    // `found`.
    enum Field : std::size_t {
        memTotal,
        memFree,
        activeAnon,
        inactiveAnon,
        activeFile,
        inactiveFile,
        kReclaimable,
        zswap,
        memAvailable,
        swapTotal,
        swapFree,
        fieldCount
    };
    static constexpr std::array<std::string_view, fieldCount> names {"MemTotal", "MemFree", "Active(anon)",
        "Inactive(anon)", "Active(file)", "Inactive(file)", "KReclaimable", "Zswap", "MemAvailable",
        "SwapTotal", "SwapFree"};
    std::array<std::optional<uint64_t>, fieldCount> found;
    std::size_t foundCount = 0;

    // Stops as soon as every field is found. Where the kernel leaves one out, the scan runs to the
    // end of the text.
    while (!text.empty() && foundCount < fieldCount) {
        const auto newline = text.find('\n');
        const auto line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const auto key = line.substr(0, colon);
        for (std::size_t i = 0; i < fieldCount; ++i) {
            if (key != names[i])
                continue;
            const auto bytes = kilobytes(line.substr(colon + 1));
            if (!bytes)
                return std::nullopt;
            // A repeated key is counted once, or the loop could stop before the remaining fields
            // were seen. Its last value wins.
            if (!found[i])
                ++foundCount;
            found[i] = bytes;
            break;
        }
    }

    for (const Field required : {memTotal, memFree, activeAnon, inactiveAnon, activeFile, inactiveFile}) {
        if (!found[required])
            return std::nullopt;
    }
    values.memTotal = *found[memTotal];
    values.memFree = *found[memFree];
    values.activeAnon = *found[activeAnon];
    values.inactiveAnon = *found[inactiveAnon];
    values.activeFile = *found[activeFile];
    values.inactiveFile = *found[inactiveFile];
    // These two fall back to 0 so that sums can use them directly, while the three after them stay
    // empty to show that they were missing.
    values.kReclaimable = found[kReclaimable].value_or(0);
    values.zswap = found[zswap].value_or(0);
    values.memAvailable = found[memAvailable];
    values.swapTotal = found[swapTotal];
    values.swapFree = found[swapFree];
    return values;
}
