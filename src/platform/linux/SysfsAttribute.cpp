#include "platform/linux/SysfsAttribute.h"

#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

SysfsAttribute::SysfsAttribute(std::shared_ptr<const SysfsDirectory> directory, std::string name)
    : m_directory(std::move(directory))
    , m_name(std::move(name))
{
}

SysfsAttribute::SysfsAttribute(SysfsAttribute&& other) noexcept
    : m_directory(std::move(other.m_directory))
    , m_name(std::move(other.m_name))
    , m_fd(std::exchange(other.m_fd, -1))
{
}

SysfsAttribute& SysfsAttribute::operator=(SysfsAttribute&& other) noexcept
{
    if (this != &other) {
        close();
        m_directory = std::move(other.m_directory);
        m_name = std::move(other.m_name);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

SysfsAttribute::~SysfsAttribute()
{
    close();
}

void SysfsAttribute::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::optional<std::size_t> SysfsAttribute::readOpen(char* buffer, std::size_t capacity) const
{
    // The kernel hands over a whole attribute in one read. One byte more than the caller takes
    // tells an attribute that is too long from one that fits.
    ssize_t n = -1;
    do {
        n = ::pread(m_fd, buffer, capacity + 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0 || static_cast<std::size_t>(n) > capacity)
        return std::nullopt;
    // A removed sysfs attribute fails its reads; a removed ordinary file would go on answering
    // with its last contents, so it is told by its link count.
    struct stat status { };
    if (::fstat(m_fd, &status) != 0 || status.st_nlink == 0)
        return std::nullopt;
    return static_cast<std::size_t>(n);
}

std::optional<int64_t> SysfsAttribute::readInteger()
{
    if (!m_directory)
        return std::nullopt;
    char buffer[65];
    std::optional<std::size_t> length;
    if (m_fd >= 0)
        length = readOpen(buffer, sizeof buffer - 1);
    if (!length) {
        close();
        m_fd = m_directory->openAttribute(m_name.c_str());
        if (m_fd < 0)
            return std::nullopt;
        length = readOpen(buffer, sizeof buffer - 1);
        if (!length)
            return std::nullopt;
    }
    return SysfsDirectory::parseInteger(std::string_view(buffer, *length));
}
