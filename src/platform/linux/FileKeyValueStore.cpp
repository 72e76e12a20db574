#include "platform/linux/FileKeyValueStore.h"

#include "platform/linux/RegularFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <locale.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

// The system's text for an error number, in English whatever the user's locale.
QString errorText(int error)
{
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t {});
    return cLocale ? QString::fromUtf8(::strerror_l(error, cLocale)) : QStringLiteral("error %1").arg(error);
}

bool isRegularFile(const struct stat& status)
{
    return S_ISREG(status.st_mode);
}

} // namespace

FileKeyValueStore::DiskCalls FileKeyValueStore::DiskCalls::system()
{
    return DiskCalls {.write = ::write, .fsync = ::fsync, .close = ::close};
}

FileKeyValueStore::FileKeyValueStore()
    : FileKeyValueStore(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
{
}

FileKeyValueStore::FileKeyValueStore(QString directory, DiskCalls calls)
    : m_directory(std::move(directory))
    , m_calls(calls)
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
    // Only a regular file holds a value: a named pipe in its place cannot stall the start-up.
    return RegularFile::read(filePath(key), maxValueSize);
}

std::optional<QString> FileKeyValueStore::writeDurably(int fd, const QByteArray& value) const
{
    const char* next = value.constData();
    auto left = static_cast<size_t>(value.size());
    while (left > 0) {
        const ssize_t written = m_calls.write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errorText(errno);
        if (written == 0)
            return errorText(ENOSPC);
        next += written;
        left -= static_cast<size_t>(written);
    }
    if (m_calls.fsync(fd) != 0)
        return errorText(errno);
    // Closing a second descriptor of the file runs the file system's flush, where network file
    // systems report the write errors they held back; the last close, which the save file makes
    // before renaming, then has nothing left to report.
    const int second = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (second < 0)
        return errorText(errno);
    if (m_calls.close(second) != 0)
        return errorText(errno);
    return std::nullopt;
}

bool FileKeyValueStore::setData(const QString& key, const QByteArray& value)
{
    const QString path = filePath(key);
    const auto failed = [&path](const QString& reason) {
        std::fprintf(stderr, "mireval: could not save %s: %s; it is left as it was.\n",
            QFile::encodeName(path).constData(), reason.toUtf8().constData());
        return false;
    };
    if (m_directory.isEmpty())
        return failed(QStringLiteral("there is no configuration folder"));
    if (!isSafeKey(key))
        return failed(QStringLiteral("the key names no file of its own"));

    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(m_directory).toStdString(), error);
    if (error)
        return failed(QStringLiteral("cannot create its folder: ") + errorText(error.value()));
    // The save file would replace what a symbolic link points to, whatever it is: only a
    // regular file, or nothing, is replaced.
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) == 0 && !isRegularFile(status))
        return failed(QStringLiteral("it is not a regular file"));

    // The save file writes a temporary file beside the target and renames it over the target
    // only at commit; every error of writing it must cancel that rename, so the value is written
    // here, through the descriptor, and checked step by step.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    if (const std::optional<QString> reason = writeDurably(file.handle(), value)) {
        file.cancelWriting(); // the destructor then removes the temporary file
        return failed(*reason);
    }
    if (!file.commit())
        return failed(file.errorString());
    return true;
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
