#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// Reads a file that someone else may have put in place, where only a regular file is wanted. A
// named pipe would block the reader until something writes to it, opening a device can do things
// of its own, and a file may be swapped for either between a check and the open: anything but a
// regular file is never opened, the open never waits, and what was opened is checked again.
class RegularFile {
public:
    RegularFile() = delete;

    // The whole contents of the regular file at `path` (links followed), at most `maxSize` bytes;
    // nothing when it is anything else, larger, or cannot be read.
    static std::optional<QByteArray> read(const QString& path, qint64 maxSize);
};
