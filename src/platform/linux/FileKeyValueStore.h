#pragma once

#include "platform/KeyValueStore.h"

#include <QString>

// One file per key in a directory; every write replaces the file atomically, so a crash or a
// full disk leaves either the old value or the new one, never a mix.
class FileKeyValueStore final : public KeyValueStore {
public:
    // The user's configuration directory of this application.
    FileKeyValueStore();
    explicit FileKeyValueStore(QString directory);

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

    QString m_directory;
};
