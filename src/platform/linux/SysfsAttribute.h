#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/SysfsDirectory.h"

// One sysfs attribute read on every sample: its descriptor is kept and each read starts again
// at offset 0, where the kernel produces the value afresh. A read that fails, or finds the
// attribute removed, opens it anew by name once, so a sensor that comes back is read again;
// until then it reads as nothing. Not for use from two threads at once.
class SysfsAttribute {
public:
    SysfsAttribute(std::shared_ptr<const SysfsDirectory> directory, std::string name);
    SysfsAttribute(SysfsAttribute&& other) noexcept;
    SysfsAttribute& operator=(SysfsAttribute&& other) noexcept;
    SysfsAttribute(const SysfsAttribute&) = delete;
    SysfsAttribute& operator=(const SysfsAttribute&) = delete;
    ~SysfsAttribute();

    // The attribute as one integer (SysfsDirectory::parseInteger); nothing when it cannot be read.
    std::optional<int64_t> readInteger();

    const std::string& name() const { return m_name; }

private:
    std::optional<std::size_t> readOpen(char* buffer, std::size_t capacity) const;
    void close();

    std::shared_ptr<const SysfsDirectory> m_directory;
    std::string m_name;
    int m_fd = -1;
};
