#include "platform/linux/LinuxBlockStorage.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t sectorSize = 512;
// Thousands of loop devices still fit; anything larger is not a diskstats file.
constexpr std::size_t maxDiskstatsSize = 4 * 1024 * 1024;
// A bound on remembered devices, for a machine that keeps creating new ones.
constexpr std::size_t maxVerdicts = 4096;

// Software devices whose traffic lands on a hardware disk too (or never does).
constexpr std::array virtualPrefixes {std::string_view("loop"), std::string_view("ram"),
    std::string_view("zram"), std::string_view("dm-"), std::string_view("md"), std::string_view("nbd")};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

template<typename T> std::optional<T> number(std::string_view token)
{
    T value {};
    if (token.empty())
        return std::nullopt;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size())
        return std::nullopt;
    return value;
}

// A device name that names an entry directly inside /sys/block and nothing else.
bool isPlainName(std::string_view name)
{
    return !name.empty() && name.size() < 256 && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

} // namespace

LinuxBlockStorage::LinuxBlockStorage(LinuxRoots roots)
    : m_roots(std::move(roots))
    , m_diskstats(m_roots.proc + "/diskstats", maxDiskstatsSize)
{
}

LinuxBlockStorage::~LinuxBlockStorage()
{
    if (m_sysBlock >= 0)
        ::close(m_sysBlock);
}

void LinuxBlockStorage::parseDiskstats(std::string_view text, std::vector<Row>& rows)
{
    rows.clear();
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        // major minor name reads merged sectors-read ms writes merged sectors-written ...
        std::array<std::string_view, 10> tokens {};
        std::size_t count = 0;
        while (count < tokens.size()) {
            const auto first = std::ranges::find_if_not(line, isBlank);
            line.remove_prefix(static_cast<std::size_t>(first - line.begin()));
            if (line.empty())
                break;
            const auto last = std::ranges::find_if(line, isBlank);
            const auto length = static_cast<std::size_t>(last - line.begin());
            tokens[count++] = line.substr(0, length);
            line.remove_prefix(length);
        }
        if (count < 3)
            continue;
        const auto major = number<unsigned>(tokens[0]);
        const auto minor = number<unsigned>(tokens[1]);
        if (!major || !minor)
            continue;
        Row& row = rows.emplace_back();
        row.major = *major;
        row.minor = *minor;
        row.name = tokens[2];
        // Sector counts wrap like the kernel's own counters; the byte sums wrap with them.
        if (const auto sectors = number<uint64_t>(tokens[5]))
            row.readBytes = *sectors * sectorSize;
        if (const auto sectors = number<uint64_t>(tokens[9]))
            row.writtenBytes = *sectors * sectorSize;
    }
}

bool LinuxBlockStorage::isWholeHardwareDisk(const Row& row)
{
    const auto known = std::ranges::find_if(m_verdicts, [&row](const Verdict& v) {
        return v.major == row.major && v.minor == row.minor && v.name == row.name;
    });
    if (known != m_verdicts.end())
        return known->wholeDisk;

    bool wholeDisk = isPlainName(row.name)
        && std::ranges::none_of(
            virtualPrefixes, [&row](std::string_view p) { return row.name.starts_with(p); });
    if (wholeDisk) {
        if (m_sysBlock < 0) {
            const std::string path = m_roots.sys + "/block";
            m_sysBlock = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (m_sysBlock < 0)
                return false; // not remembered: asked again next time
        }
        // Whole disks are listed in /sys/block, partitions are not; of those, only
        // hardware ones have a device behind them.
        const std::string device = std::string(row.name) + "/device";
        struct stat status { };
        wholeDisk = ::fstatat(m_sysBlock, device.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (m_verdicts.size() >= maxVerdicts)
        m_verdicts.clear();
    m_verdicts.push_back(Verdict {
        .major = row.major, .minor = row.minor, .name = std::string(row.name), .wholeDisk = wholeDisk});
    return wholeDisk;
}

std::optional<std::vector<std::optional<PropertyDictionary>>> LinuxBlockStorage::services()
{
    const auto text = m_diskstats.read();
    if (!text)
        return std::nullopt;
    parseDiskstats(*text, m_rows);

    std::vector<std::optional<PropertyDictionary>> result;
    for (const Row& row : m_rows) {
        if (!isWholeHardwareDisk(row))
            continue;
        if (!row.readBytes || !row.writtenBytes) {
            result.emplace_back(); // a disk whose counters cannot be read
            continue;
        }
        PropertyDictionary statistics;
        statistics.set(QStringLiteral("Bytes (Read)"), PropertyNumber::fromUInt(*row.readBytes));
        statistics.set(QStringLiteral("Bytes (Write)"), PropertyNumber::fromUInt(*row.writtenBytes));
        PropertyDictionary properties;
        properties.set(QStringLiteral("Statistics"), std::move(statistics));
        result.emplace_back(std::move(properties));
    }
    return result;
}
