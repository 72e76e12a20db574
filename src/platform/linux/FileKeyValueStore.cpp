#include "platform/linux/FileKeyValueStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <utility>

FileKeyValueStore::FileKeyValueStore()
    : FileKeyValueStore(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
{
}

FileKeyValueStore::FileKeyValueStore(QString directory)
    : m_directory(std::move(directory))
{
}

bool FileKeyValueStore::isSafeKey(const QString& key)
{
    return !key.isEmpty() && key != u"." && key != u".." && !key.contains(u'/')
        && !key.contains(QChar(u'\0'));
}

QString FileKeyValueStore::filePath(const QString& key) const
{
    return m_directory + u'/' + key;
}

std::optional<QByteArray> FileKeyValueStore::data(const QString& key) const
{
    if (m_directory.isEmpty() || !isSafeKey(key))
        return std::nullopt;
    QFile file(filePath(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool FileKeyValueStore::setData(const QString& key, const QByteArray& value)
{
    if (m_directory.isEmpty() || !isSafeKey(key) || !QDir().mkpath(m_directory))
        return false;
    // QSaveFile writes a temporary file beside the target and renames it over the target only
    // when everything was written; it never falls back to writing the target in place.
    QSaveFile file(filePath(key));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(value) != value.size()) {
        file.cancelWriting(); // the destructor then removes the temporary file
        return false;
    }
    return file.commit();
}

int FileKeyValueStore::removeStaleTemporaries(const QString& key) const
{
    if (m_directory.isEmpty() || !isSafeKey(key))
        return 0;
    const QRegularExpression temporary(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(key) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    int removed = 0;
    QDirIterator entries(
        m_directory, {key + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        // Never through a link to somewhere else.
        if (entry.isSymLink() || !temporary.match(entry.fileName()).hasMatch())
            continue;
        if (QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}
