/*
 * Reads small attribute files relative to a directory descriptor held for the object's lifetime.
 * The path is resolved once, in open; afterwards names are looked up with openat or fstatat on
 * that descriptor. readInteger and readText share readInto, which opens, reads up to a bound and
 * closes, and they differ in what they make of the bytes. The descriptor has one owner: a move
 * hands it over and leaves -1 behind, which the destructor skips.
 */
#include "platform/linux/SysfsDirectory.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<SysfsDirectory> SysfsDirectory::open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    return SysfsDirectory(fd, path);
}

SysfsDirectory::SysfsDirectory(int fd, std::string path)
    : m_fd(fd)
    , m_path(std::move(path))
{
}

SysfsDirectory::SysfsDirectory(SysfsDirectory&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
{
}

SysfsDirectory& SysfsDirectory::operator=(SysfsDirectory&& other) noexcept
{
    // Without this test a self-assignment would close the very descriptor it is to keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

SysfsDirectory::~SysfsDirectory()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The buffer must have room for capacity + 1 bytes. Callers pass sizeof buffer - 1: with 65 bytes,
// 64 are accepted and a 65th means too long.
std::optional<std::size_t> SysfsDirectory::readInto(
    const char* name, char* buffer, std::size_t capacity) const
{
    const int fd = openAttribute(name);
    if (fd < 0)
        return std::nullopt;
    // One byte more than the caller takes tells an attribute that is too long from one that fits.
    std::size_t length = 0;
    bool failed = false;
    // A read may return less than was asked for, so only a return of 0 counts as the end.
    while (length <= capacity) {
        const ssize_t n = ::read(fd, buffer + length, capacity + 1 - length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        if (n == 0)
            break;
        length += static_cast<std::size_t>(n);
        if (length > capacity)
            break;
    }
    ::close(fd);
    if (failed || length > capacity)
        return std::nullopt;
    return length;
}

int SysfsDirectory::openAttribute(const char* name) const
{
    return ::openat(m_fd, name, O_RDONLY | O_CLOEXEC);
}

bool SysfsDirectory::contains(const char* name) const
{
    struct stat status { };
    // Links are followed, so a dangling one counts as absent.
    return ::fstatat(m_fd, name, &status, 0) == 0;
}

std::optional<int64_t> SysfsDirectory::readInteger(const char* name) const
{
    char buffer[65];
    const auto length = readInto(name, buffer, sizeof buffer - 1);
    if (!length)
        return std::nullopt;
    return parseInteger(std::string_view(buffer, *length));
}

std::optional<std::string> SysfsDirectory::readText(const char* name) const
{
    char buffer[4097];
    const auto length = readInto(name, buffer, sizeof buffer - 1);
    if (!length)
        return std::nullopt;
    std::string_view text(buffer, *length);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::optional<int64_t> SysfsDirectory::parseInteger(std::string_view text)
{
    text = trimmed(text);
    // std::from_chars accepts a minus but no plus. The plus is taken off here, and "+-5" is
    // refused because the rest would otherwise pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "12 mV" stops at the space and gives nothing.
    if (error != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
