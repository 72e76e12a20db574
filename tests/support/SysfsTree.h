#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <QString>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "platform/linux/LinuxRoots.h"

// A writable sysfs tree in a temporary directory, empty or copied from the sys folder of a
// recorded fixture (symbolic links kept), for tests that change or break attributes between
// two reads.
class SysfsTree {
public:
    SysfsTree() = default;

    // A copy of tests/fixtures/<fixture>/sys.
    explicit SysfsTree(const QString& fixture)
    {
        std::filesystem::copy(testsupport::fixturePath(fixture).toStdString() + "/sys", root() + "/sys",
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    }

    std::string root() const { return m_directory.path().toStdString(); }
    std::string path(const std::string& relative) const { return root() + "/" + relative; }

    LinuxRoots roots() const
    {
        LinuxRoots roots;
        roots.proc = root() + "/proc";
        roots.sys = root() + "/sys";
        roots.dev = root() + "/dev";
        roots.run = root() + "/run";
        return roots;
    }

    // Writes `text` and a newline, making the folders on the way.
    void write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path file = path(relative);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text << '\n';
    }

    // Puts a directory where the attribute was: reading it then fails as a driver error would.
    void breakAttribute(const std::string& relative) const
    {
        std::filesystem::remove_all(path(relative));
        std::filesystem::create_directories(path(relative));
    }

    void remove(const std::string& relative) const { std::filesystem::remove_all(path(relative)); }

private:
    QTemporaryDir m_directory;
};

// The roots of a recorded fixture, read in place.
inline LinuxRoots fixtureRoots(const QString& fixture)
{
    const std::string base = testsupport::fixturePath(fixture).toStdString();
    LinuxRoots roots;
    roots.proc = base + "/proc";
    roots.sys = base + "/sys";
    roots.dev = base + "/dev";
    roots.run = base + "/run";
    return roots;
}
