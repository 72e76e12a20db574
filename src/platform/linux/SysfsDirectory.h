#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A sysfs directory held open, so that opening one of its attributes resolves only the
// attribute's own name. Each read here opens, reads and closes the attribute (for what is
// read once); SysfsAttribute keeps one open for what is read on every sample. A value is never
// cached, and an attribute that vanished or fails (EIO, ENODATA) reads as nothing.
class SysfsDirectory {
public:
    // Nothing when the directory cannot be opened.
    static std::optional<SysfsDirectory> open(const std::string& path);

    SysfsDirectory(SysfsDirectory&& other) noexcept;
    SysfsDirectory& operator=(SysfsDirectory&& other) noexcept;
    SysfsDirectory(const SysfsDirectory&) = delete;
    SysfsDirectory& operator=(const SysfsDirectory&) = delete;
    ~SysfsDirectory();

    // A new read-only descriptor of the attribute (the caller closes it); -1 when it cannot
    // be opened.
    int openAttribute(const char* name) const;
    // True when the directory holds an entry of that name.
    bool contains(const char* name) const;
    // The attribute as one integer; nothing when it cannot be read or is not one.
    std::optional<int64_t> readInteger(const char* name) const;
    // The attribute's text without its trailing white space; nothing when it cannot be read.
    std::optional<std::string> readText(const char* name) const;

    const std::string& path() const { return m_path; }

    // An attribute's text as one decimal integer, optionally signed and surrounded by white
    // space (the kernel ends it with a newline); nothing for anything else or on overflow.
    static std::optional<int64_t> parseInteger(std::string_view text);

private:
    SysfsDirectory(int fd, std::string path);
    // Reads at most `capacity` bytes; nothing when the read fails or the attribute is longer.
    std::optional<std::size_t> readInto(const char* name, char* buffer, std::size_t capacity) const;

    int m_fd = -1;
    std::string m_path;
};
