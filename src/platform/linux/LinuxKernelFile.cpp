/*
 * Reads a kernel file whole into a buffer that is kept, together with the descriptor, for the next
 * reading. read() relies on readOpen(), which opens the file if needed, grows the buffer up to the
 * bound and knows from the delivery kind when the contents are complete. The returned view points
 * into that buffer, so the next reading overwrites it.
 */
#include "platform/linux/LinuxKernelFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr std::size_t initialBufferSize = 4096;
}

LinuxKernelFile::LinuxKernelFile(std::string path, std::size_t maxSize, Delivery delivery)
    : m_path(std::move(path))
    , m_maxSize(std::max<std::size_t>(maxSize, 1))
    , m_delivery(delivery)
{
}

LinuxKernelFile::~LinuxKernelFile()
{
    close();
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
LinuxKernelFile::LinuxKernelFile(LinuxKernelFile&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_maxSize(other.m_maxSize)
    , m_delivery(other.m_delivery)
    , m_fd(std::exchange(other.m_fd, -1))
    , m_buffer(std::move(other.m_buffer))
{
}

LinuxKernelFile& LinuxKernelFile::operator=(LinuxKernelFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_path = std::move(other.m_path);
        m_maxSize = other.m_maxSize;
        m_delivery = other.m_delivery;
        m_fd = std::exchange(other.m_fd, -1);
        m_buffer = std::move(other.m_buffer);
    }
    return *this;
}

void LinuxKernelFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::optional<std::string_view> LinuxKernelFile::read()
{
    const bool wasOpen = m_fd >= 0;
    if (auto contents = readOpen())
        return contents;
    // Only a descriptor kept from an earlier reading is worth a second try; one opened just now
    // would most likely fail the same way.
    if (!wasOpen)
        return std::nullopt;
    // A kept descriptor can go stale (a sysfs device that was removed and came back); try anew.
    close();
    return readOpen();
}

std::optional<std::string_view> LinuxKernelFile::readOpen()
{
    if (m_fd < 0) {
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return std::nullopt;
    }
    if (m_buffer.empty())
        m_buffer.resize(std::min(initialBufferSize, m_maxSize));
    std::size_t length = 0;
    for (;;) {
        // A full buffer does not tell whether more follows, so it is doubled, from 4096 to 8192
        // and so on, until the bound is reached.
        if (length == m_buffer.size()) {
            if (m_buffer.size() >= m_maxSize)
                return std::nullopt;
            m_buffer.resize(std::min(m_buffer.size() * 2, m_maxSize));
            // A file that comes in one piece is read again from the start, so the contents
            // stay one snapshot.
            if (m_delivery == Delivery::onePiece)
                length = 0;
        }
        const ssize_t n
            = ::pread(m_fd, m_buffer.data() + length, m_buffer.size() - length, static_cast<off_t>(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        length += static_cast<std::size_t>(n);
        // For a one-piece file, room left in the buffer already means the end and saves a second
        // read. Records may come in short pieces, so there only a read of zero bytes ends the
        // file.
        if (n == 0 || (m_delivery == Delivery::onePiece && length < m_buffer.size()))
            return std::string_view(m_buffer.data(), length);
    }
}
