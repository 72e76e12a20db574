/*
 * Checks which paths RegularFile::read() gives contents for under a limit of 100 bytes, and which
 * give nothing.
 */
#include "platform/linux/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace Qt::StringLiterals;

// Anything but a regular file within the bound is refused, and refused without blocking: a named
// pipe with no writer would hold the reader for good.
TEST(RegularFile, ReadsOnlyRegularFilesWithinTheBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const QString& name) { return dir.filePath(name); };
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        // The file closes as it goes out of scope, which flushes the bytes before anything reads
        // them back.
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(u"icon.png"_s, "image"_ba);
    write(u"empty"_s, {});
    write(u"large"_s, QByteArray(101, 'x'));
    // Exactly the limit still passes; the 101 bytes of "large" are one too many.
    write(u"bound"_s, QByteArray(100, 'x'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path(u"fifo"_s), path(u"fifo-link"_s)));
    ASSERT_TRUE(QFile::link(path(u"icon.png"_s), path(u"icon-link"_s)));
    // A link can be made to a name that does not exist; this one leads nowhere.
    ASSERT_TRUE(QFile::link(path(u"nowhere"_s), path(u"dangling"_s)));
    ASSERT_TRUE(QDir().mkpath(path(u"folder"_s)));

    // Links are judged by what they lead to: icon-link is read, fifo-link is refused. An empty
    // file gives an empty array, which the optional keeps apart from the nullopt of a refusal.
    const struct {
        QString path;
        std::optional<QByteArray> contents;
    } cases[] = {
        {path(u"icon.png"_s), "image"_ba},
        {path(u"icon-link"_s), "image"_ba},
        {path(u"empty"_s), QByteArray()},
        {path(u"bound"_s), QByteArray(100, 'x')},
        {path(u"large"_s), std::nullopt},
        {path(u"fifo"_s), std::nullopt},
        {path(u"fifo-link"_s), std::nullopt},
        {path(u"folder"_s), std::nullopt},
        {path(u"dangling"_s), std::nullopt},
        {path(u"missing"_s), std::nullopt},
        {u"/dev/zero"_s, std::nullopt}, // a device without end
        {u"/dev/null"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegularFile::read(c.path, 100), c.contents) << c.path.toStdString();
}

} // namespace
