#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A /proc or /sys file kept open and read whole, from offset 0, on every reading. The kernel
// builds such a file afresh for each read from the start, so one read is one consistent
// snapshot; keeping the descriptor and the buffer saves an open and an allocation each time.
// Not for use from two threads at once.
class LinuxKernelFile {
public:
    // How the kernel hands the file over. A file it builds in one go (/proc/stat,
    // /proc/meminfo, a sysfs attribute) comes whole from one read that leaves room in the
    // buffer. A file it builds record by record (/proc/cpuinfo, /proc/swaps) may stop near a
    // page per read and is read on until its end.
    enum class Delivery { onePiece, records };

    // `maxSize` bounds the buffer: a file larger than that counts as unreadable.
    explicit LinuxKernelFile(
        std::string path, std::size_t maxSize = 64 * 1024, Delivery delivery = Delivery::onePiece);
    ~LinuxKernelFile();
    LinuxKernelFile(const LinuxKernelFile&) = delete;
    LinuxKernelFile& operator=(const LinuxKernelFile&) = delete;
    LinuxKernelFile(LinuxKernelFile&& other) noexcept;
    LinuxKernelFile& operator=(LinuxKernelFile&& other) noexcept;

    // The whole contents, valid until the next read; nothing when the file cannot be opened or
    // read or exceeds the bound. A failed read is retried once on a freshly opened descriptor.
    std::optional<std::string_view> read();

    const std::string& path() const { return m_path; }

private:
    std::optional<std::string_view> readOpen();
    void close();

    std::string m_path;
    std::size_t m_maxSize;
    Delivery m_delivery;
    int m_fd = -1;
    std::vector<char> m_buffer;
};
