#pragma once

#include "platform/KeyValueStore.h"

#include <QString>
#include <sys/types.h>

// One file per key in a directory; every write replaces the file atomically, so a crash or a
// full disk leaves either the old value or the new one, never a mix and never nothing. A write
// that fails is reported on standard error with its reason.
class FileKeyValueStore final : public KeyValueStore {
public:
    // The calls that put a new value on the disk; tests make one of them fail.
    struct DiskCalls {
        ssize_t (*write)(int fd, const void* data, size_t size);
        int (*fsync)(int fd);
        int (*close)(int fd);

        static DiskCalls system();
    };

    // A file larger than this is no value: the store holds small records, and a runaway file
    // must not take the memory of the program that reads it.
    static constexpr qint64 maxValueSize = qint64 {1} << 20;

    // The user's configuration directory of this application.
    FileKeyValueStore();
    explicit FileKeyValueStore(QString directory, DiskCalls calls = DiskCalls::system());

    // Absent also when the key's path is no regular file (a pipe, a device, a directory) or
    // holds more than maxValueSize bytes.
    std::optional<QByteArray> data(const QString& key) const override;
    bool setData(const QString& key, const QByteArray& value) override;

    const QString& directory() const { return m_directory; }

    // Removes the temporary files that saves of `key` interrupted by a crash or a kill left
    // beside its file ("<key>.XXXXXX", six letters or digits, as the atomic save names them).
    // Only while no other copy of the program can be saving. Returns how many went.
    int removeStaleTemporaries(const QString& key) const;

    // A key names exactly one file inside the directory: not empty, not "." or "..", and
    // without '/' or NUL, so no key can reach outside it.
    static bool isSafeKey(const QString& key);

private:
    QString filePath(const QString& key) const;
    // Writes `value` through `fd` and makes sure it reached the disk; the reason when not.
    std::optional<QString> writeDurably(int fd, const QByteArray& value) const;

    QString m_directory;
    DiskCalls m_calls;
};
