#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <string_view>

// A writable /proc-and-/sys tree for tests whose files change between readings. Files are
// rewritten in place, so a descriptor a backend keeps open sees the new contents.
class ScratchTree {
public:
    std::string path() const { return m_dir.path().toStdString(); }

    // Writes `relative` (e.g. "proc/stat") under the tree, creating its folders.
    bool write(const QString& relative, std::string_view text) const
    {
        const QString file = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
    }

    bool remove(const QString& relative) const { return QFile::remove(m_dir.filePath(relative)); }

private:
    QTemporaryDir m_dir;
};
