/*
 * Checks a store that keeps each value in a file named after its key, and above all that a failed
 * save leaves the previous value readable and no stray file behind. Failures are produced in three
 * ways: a process limit on file size, replaced disk calls, and a small tmpfs that is filled or
 * made read-only. These tests share a pattern: save a value, bring about the failure, capture
 * standard error around the second save, then compare the value, the directory and the report.
 * Others cover refused keys, entries that are not regular files, the size limit, and the removal
 * of leftover temporaries.
 */
#include "platform/linux/FileKeyValueStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with an empty directory
// of its own, removed when the object goes.
class FileKeyValueStoreTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a directory that
    // was not created.
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }

    QString path(const QString& relative) const { return m_root.filePath(relative); }

    // Hidden entries are included so that a temporary file whose name starts with a dot would also
    // show up.
    QStringList entries(const QString& directory) const
    {
        return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_root;
};

TEST_F(FileKeyValueStoreTest, CreatesItsDirectoryOnFirstWriteAndReadsTheValueBack)
{
    FileKeyValueStore store(path(QStringLiteral("config/mireval")));
    const QString key = QStringLiteral("kestrova.settings.v2");
    // A key that was not saved gives no value, which further down is told apart from a saved value
    // that is empty.
    EXPECT_EQ(store.data(key), std::nullopt);
    EXPECT_FALSE(QDir(path(QStringLiteral("config"))).exists()) << "reading must not create anything";

    // The length is given because the text has a null inside: 8 bytes up to the newline, the null,
    // then 4 more make 13. Without it the array would end before the null, and a store that cuts
    // values there would go unnoticed.
    const QByteArray value("{\"a\":1}\n\0tail", 13);
    ASSERT_TRUE(store.setData(key, value));
    EXPECT_EQ(store.data(key), value);
    // A second object has no memory of the save, so this value must come from the file.
    EXPECT_EQ(FileKeyValueStore(path(QStringLiteral("config/mireval"))).data(key), value);

    ASSERT_TRUE(store.setData(key, QByteArray()));
    EXPECT_EQ(store.data(key), QByteArray());
}

TEST_F(FileKeyValueStoreTest, ReplacesTheWholeValueAndLeavesNoTemporaryFiles)
{
    FileKeyValueStore store(m_root.path());
    const QString key = QStringLiteral("k");
    ASSERT_TRUE(store.setData(key, QByteArray(4096, 'a')));
    // Going from 4096 bytes to 5 would leave an old tail behind if the file were overwritten in
    // place without being cut.
    ASSERT_TRUE(store.setData(key, QByteArrayLiteral("short")));
    EXPECT_EQ(store.data(key), QByteArrayLiteral("short"));
    EXPECT_EQ(entries(m_root.path()), QStringList {key});
}

// Stands in for a full disk: writes past `bytes` fail with EFBIG, even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write
        // returns EFBIG instead and the store gets to handle it.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limited = m_previous;
        // Lowers just the soft limit. The hard limit stays as it was, so the destructor can raise
        // the soft one again without privileges.
        limited.rlim_cur = bytes;
        m_applied = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Undoes the steps in reverse: the signal stays ignored until the limit is lifted, so no write
    // in between can end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool applied() const { return m_applied; }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
    bool m_applied = false;
};

TEST_F(FileKeyValueStoreTest, AWriteThatRunsOutOfSpaceKeepsThePreviousValue)
{
    FileKeyValueStore store(m_root.path());
    const QString key = QStringLiteral("k");
    ASSERT_TRUE(store.setData(key, QByteArrayLiteral("previous")));

    // A small value is the dangerous one: a buffered writer hands it to the disk only at the
    // commit, just before the rename.
    for (const qsizetype size : {qsizetype {1024}, qsizetype {64 * 1024}}) {
        SCOPED_TRACE(size);
        bool written = true;
        testing::internal::CaptureStderr();
        {
            // Room for the report on standard error, which the test keeps in a file.
            FileSizeLimit limit(512);
            ASSERT_TRUE(limit.applied());
            // The result is kept and checked after the block, because the limit holds for the
            // whole process, including files the test framework may write to.
            written = store.setData(key, QByteArray(size, 'x'));
        }
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(written);
        EXPECT_EQ(store.data(key), QByteArrayLiteral("previous"));
        EXPECT_EQ(entries(m_root.path()), QStringList {key});
        EXPECT_NE(report.find("File too large"), std::string::npos) << report;
    }
}

// Fails one step of putting a value on the disk, as a full or failing disk does.
namespace failing {

// Has the signature and the failure convention of the system call, -1 with errno set, so it can
// take its place in the table of calls.
ssize_t writeNothing(int, const void*, size_t)
{
    errno = ENOSPC;
    return -1;
}

// Writes three bytes at a time and fails once three are in the file.
ssize_t writeThreeBytes(int fd, const void* data, size_t size)
{
    // The file offset serves as the memory between calls. For the 13 bytes of "the new value" the
    // first call starts at 0 and writes 3, and the second finds the offset at 3 and fails. A
    // writer that took the short count for success would lose the other 10 bytes.
    if (::lseek(fd, 0, SEEK_CUR) >= 3) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, std::min<size_t>(size, 3));
}

// Reports failure after the writes have succeeded, so the store has complete data in its temporary
// file and still must not put it in place.
int fsync(int)
{
    errno = EIO;
    return -1;
}

int close(int fd)
{
    ::close(fd);
    // The descriptor has really been closed by now, as on Linux, where a close that reports an
    // error has still released it. The caller must not close it again.
    errno = EIO;
    return -1;
}

} // namespace failing

TEST_F(FileKeyValueStoreTest, EveryFailingStepOfAWriteKeepsThePreviousValueAndSaysWhy)
{
    using Calls = FileKeyValueStore::DiskCalls;
    // Each case takes these real calls and replaces a single one, so the failure can come from
    // that step alone.
    const Calls system = Calls::system();
    struct Case {
        const char* name;
        Calls calls;
        const char* reason; // the system's text, in English whatever the locale
    };
    const Case cases[] = {
        {"write", {failing::writeNothing, system.fsync, system.close}, "No space left on device"},
        {"write after a part", {failing::writeThreeBytes, system.fsync, system.close},
            "No space left on device"},
        {"fsync", {system.write, failing::fsync, system.close}, "Input/output error"},
        {"close", {system.write, system.fsync, failing::close}, "Input/output error"},
    };
    const QString key = QStringLiteral("k");
    ASSERT_TRUE(FileKeyValueStore(m_root.path()).setData(key, QByteArrayLiteral("previous")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileKeyValueStore store(m_root.path(), c.calls);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(store.setData(key, QByteArrayLiteral("the new value")));
        const std::string report = testing::internal::GetCapturedStderr();
        // The read goes through the store whose save failed, and the directory must hold the key's
        // file and nothing else. The report has to name both the file and the reason.
        EXPECT_EQ(store.data(key), QByteArrayLiteral("previous"));
        EXPECT_EQ(entries(m_root.path()), QStringList {key});
        EXPECT_NE(report.find(path(key).toStdString()), std::string::npos) << report;
        EXPECT_NE(report.find(c.reason), std::string::npos) << report;
    }
}

// A small tmpfs mounted for one test, so that a file system can be filled or made read-only
// for real. Mounting needs root (or CAP_SYS_ADMIN); where it is refused the test is skipped.
class TmpfsMount {
public:
    // Keeps the errno of a failed mount, which also serves as the flag: 0 means mounted. The
    // caller must check mounted() before using the directory, since otherwise it would work on the
    // plain directory beneath.
    TmpfsMount(const QString& where, const char* options)
        : m_where(QFile::encodeName(where))
    {
        if (::mount("mireval-test", m_where.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options)
            != 0)
            m_error = errno;
    }
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open. As a local
    // of the test body, the mount is gone before the fixture removes its temporary directory.
    ~TmpfsMount()
    {
        if (mounted())
            ::umount2(m_where.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return m_error == 0; }
    std::string whyNot() const
    {
        return "cannot mount a tmpfs here (" + std::string(std::strerror(m_error))
            + "); run the test as root to try a real file system";
    }

    // A remount finds the file system by its mount point, so source and type can be null. The
    // flags are set anew, which is why those of the first mount are repeated beside MS_RDONLY.
    bool makeReadOnly() const
    {
        return ::mount(nullptr, m_where.constData(), nullptr,
                   MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr)
            == 0;
    }

private:
    QByteArray m_where;
    int m_error = 0;
};

// Writes filler files until the file system has no block left.
void fill(const QString& directory)
{
    const QByteArray block(4096, 'f');
    for (int i = 0;; ++i) {
        QFile filler(directory + QStringLiteral("/filler") + QString::number(i));
        // Unbuffered, so that each write reaches the file system at once and a lack of space shows
        // in its return value, not at a later flush.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        while (filler.write(block) == block.size()) { }
        // A file that received nothing means the space is used up. Otherwise the last one may have
        // stopped for another reason, and the next file tries again. The final empty file stays,
        // and the test removes it with the others.
        if (filler.size() == 0)
            return;
    }
}

TEST_F(FileKeyValueStoreTest, AFullFileSystemKeepsThePreviousValue)
{
    const QString directory = path(QStringLiteral("mnt"));
    ASSERT_TRUE(QDir().mkpath(directory));
    TmpfsMount mount(directory, "size=64k,mode=0700");
    if (!mount.mounted()) {
        GTEST_SKIP() << mount.whyNot();
    }
    FileKeyValueStore store(directory);
    const QString key = QStringLiteral("kestrova.settings.v2");
    // Saved before the filling, while there is still room, so that there is a previous value to
    // lose.
    ASSERT_TRUE(store.setData(key, QByteArrayLiteral("{\"previous\":true}")));
    fill(directory);

    // 100 bytes need just one block, and even that is gone; 64 KiB is as much as the whole file
    // system may hold.
    for (const qsizetype size : {qsizetype {100}, qsizetype {64 * 1024}}) {
        SCOPED_TRACE(size);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(store.setData(key, QByteArray(size, 'x')));
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(store.data(key), QByteArrayLiteral("{\"previous\":true}"));
        EXPECT_NE(report.find("No space left on device"), std::string::npos) << report;
    }

    // The fillers go first, so that the listing below shows what the store itself left and the
    // last save has room.
    for (const QString& name : entries(directory)) {
        if (name.startsWith(QStringLiteral("filler"))) {
            ASSERT_TRUE(QFile::remove(directory + u'/' + name));
        }
    }
    EXPECT_EQ(entries(directory), QStringList {key}) << "no temporary file is left behind";
    ASSERT_TRUE(store.setData(key, QByteArray(100, 'x'))) << "there is room again";
    EXPECT_EQ(store.data(key), QByteArray(100, 'x'));
}

TEST_F(FileKeyValueStoreTest, ReportsEveryFailedSaveWithItsReason)
{
    const QString key = QStringLiteral("k");
    struct Case {
        const char* name;
        // Prepares the folder of the store and gives the reason to expect, or skips.
        std::function<std::string(const QString& folder)> prepare;
    };
    const Case cases[] = {
        {"a directory in the file's place",
            [&](const QString& folder) {
                // Creates the folder as well, with a directory where the file of the key would go.
                QDir().mkpath(folder + u'/' + key);
                return std::string("not a regular file");
            }},
        {"the folder beneath a regular file",
            [&](const QString& folder) {
                // The folder is "1/store", so this makes "1" a regular file, and creating anything
                // beneath it fails with ENOTDIR.
                QFile blocker(QFileInfo(folder).path());
                blocker.open(QIODevice::WriteOnly);
                return std::string("Not a directory");
            }},
        {"a link to a named pipe elsewhere",
            [&](const QString& folder) {
                QDir().mkpath(folder);
                // Lies beside the folder, not in it: for "2/store" the pipe is "2/store.pipe". The
                // store meets it just through the link named after the key.
                const QString pipe = folder + QStringLiteral(".pipe");
                ::mkfifo(QFile::encodeName(pipe).constData(), 0600);
                QFile::link(pipe, folder + u'/' + key);
                return std::string("not a regular file");
            }},
    };
    // Numbers the folders in the order of the table. The pipe case is third and gets folder 2,
    // which the check after the loop relies on, so a case inserted before it would shift that
    // path.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = path(QString::number(index++) + QStringLiteral("/store"));
        const std::string reason = c.prepare(folder);
        FileKeyValueStore store(folder);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(store.setData(key, QByteArrayLiteral("v")));
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find((folder + u'/' + key).toStdString()), std::string::npos) << report;
        EXPECT_NE(report.find(reason), std::string::npos) << report;
    }
    const QFileInfo pipe(path(QStringLiteral("2/store.pipe")));
    // Existing without being a regular file shows that the refused save neither deleted the pipe
    // nor wrote a file over it.
    EXPECT_TRUE(pipe.exists() && !pipe.isFile()) << "what the link points to is left alone";
}

TEST_F(FileKeyValueStoreTest, AReadOnlyFolderKeepsThePreviousValueAndSaysWhy)
{
    const QString directory = path(QStringLiteral("mnt"));
    ASSERT_TRUE(QDir().mkpath(directory));
    // Permission bits would not stop root, who needs to run this test for the mount. A read-only
    // file system refuses root too.
    TmpfsMount mount(directory, "size=64k,mode=0700");
    if (!mount.mounted()) {
        GTEST_SKIP() << mount.whyNot();
    }
    FileKeyValueStore store(directory);
    const QString key = QStringLiteral("k");
    ASSERT_TRUE(store.setData(key, QByteArrayLiteral("previous")));
    ASSERT_TRUE(mount.makeReadOnly());

    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.setData(key, QByteArrayLiteral("new")));
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.data(key), QByteArrayLiteral("previous"));
    EXPECT_NE(report.find(path(QStringLiteral("mnt/k")).toStdString()), std::string::npos) << report;
    EXPECT_NE(report.find("not writable"), std::string::npos) << report;
}

TEST_F(FileKeyValueStoreTest, RefusesKeysThatAreNotOneFileNameInItsDirectory)
{
    const QString directory = path(QStringLiteral("store"));
    FileKeyValueStore store(directory);
    ASSERT_TRUE(QDir().mkpath(directory));
    // Gives the refused keys something to hit: a store that cut "../x" down to its last part would
    // find this value and fail the check that there is none.
    ASSERT_TRUE(store.setData(QStringLiteral("x"), QByteArrayLiteral("inside")));

    // Besides paths that lead elsewhere, the list has the empty key, the directory itself, its
    // parent, and a key with a null inside, which a C file call would cut to "nul".
    const QString unsafe[] = {
        QString(),
        QStringLiteral("."),
        QStringLiteral(".."),
        QStringLiteral("../x"),
        QStringLiteral("../escaped"),
        QStringLiteral("a/b"),
        m_root.filePath(QStringLiteral("absolute")),
        QStringLiteral("nul") + QChar(u'\0') + QStringLiteral("x"),
    };
    for (const QString& key : unsafe) {
        EXPECT_FALSE(FileKeyValueStore::isSafeKey(key)) << key.toStdString();
        EXPECT_FALSE(store.setData(key, QByteArrayLiteral("outside"))) << key.toStdString();
        EXPECT_EQ(store.data(key), std::nullopt) << key.toStdString();
    }
    // Neither the parent nor the directory gained an entry, so the refused saves wrote nothing in
    // either place. This includes "../escaped", which would appear in the parent.
    EXPECT_EQ(entries(m_root.path()), QStringList {QStringLiteral("store")});
    EXPECT_EQ(entries(directory), QStringList {QStringLiteral("x")});
    // Dots are refused just when they are the whole name; a longer name may begin with them.
    EXPECT_TRUE(FileKeyValueStore::isSafeKey(QStringLiteral("..hidden")));
    EXPECT_TRUE(FileKeyValueStore::isSafeKey(QStringLiteral("kestrova.settings.v2")));
}

TEST_F(FileKeyValueStoreTest, ReportsADirectoryItCannotCreate)
{
    // Beneath a regular file, so not even root can create it.
    QFile blocker(path(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FileKeyValueStore store(path(QStringLiteral("file/config")));
    EXPECT_FALSE(store.setData(QStringLiteral("k"), QByteArrayLiteral("v")));
    EXPECT_EQ(store.data(QStringLiteral("k")), std::nullopt);
}

TEST_F(FileKeyValueStoreTest, AKeyThatNamesADirectoryHasNoValue)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("k"))));
    FileKeyValueStore store(m_root.path());
    EXPECT_EQ(store.data(QStringLiteral("k")), std::nullopt);
    EXPECT_FALSE(store.setData(QStringLiteral("k"), QByteArrayLiteral("v")));
    // The refused save must not have replaced the directory with a file.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("k"))).isDir());
}

TEST_F(FileKeyValueStoreTest, OnlyARegularFileOfBoundedSizeHoldsAValue)
{
    const QString key = QStringLiteral("k");
    // Exactly the largest size, which must still be read back whole. One more byte makes the file
    // count as no value, not as a shortened one.
    const QByteArray fullSize(FileKeyValueStore::maxValueSize, 'a');
    struct Case {
        const char* name;
        std::function<void(const QString& file)> place;
        std::optional<QByteArray> expected;
    };
    // The kind of file decides, not what a read would return: /dev/null would read as empty, yet
    // the answer is no value. A link is followed, and counts when a regular file is at its end.
    const Case cases[] = {
        // Opening it for reading would wait for a writer for ever.
        {"a named pipe", [](const QString& file) { ::mkfifo(QFile::encodeName(file).constData(), 0600); },
            std::nullopt},
        // Endless: reading it whole would take all memory.
        {"a link to /dev/zero", [](const QString& file) { QFile::link(QStringLiteral("/dev/zero"), file); },
            std::nullopt},
        {"a link to /dev/null", [](const QString& file) { QFile::link(QStringLiteral("/dev/null"), file); },
            std::nullopt},
        {"a directory", [](const QString& file) { QDir().mkpath(file); }, std::nullopt},
        {"a file one byte too large",
            [&](const QString& file) {
                QFile out(file);
                out.open(QIODevice::WriteOnly);
                out.write(fullSize + 'a');
            },
            std::nullopt},
        {"a file of the largest size",
            [&](const QString& file) {
                QFile out(file);
                out.open(QIODevice::WriteOnly);
                out.write(fullSize);
            },
            fullSize},
        {"a link to a regular file",
            [&](const QString& file) {
                QFile out(file + QStringLiteral(".real"));
                out.open(QIODevice::WriteOnly);
                out.write("linked");
                // Closing flushes the buffered bytes, so the file is complete before the link to
                // it is made. In the cases above the destructor does this on return.
                out.close();
                QFile::link(file + QStringLiteral(".real"), file);
            },
            QByteArrayLiteral("linked")},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, since they all place their entry under the same key.
        const QString folder = path(QString::number(index++));
        ASSERT_TRUE(QDir().mkpath(folder));
        c.place(folder + u'/' + key);
        EXPECT_EQ(FileKeyValueStore(folder).data(key), c.expected);
    }
}

struct LeftoverCase {
    const char* name;
    bool removed;
};

// Not based on the fixture above, so the test body makes its own temporary directory.
class FileKeyValueStoreLeftoverTest : public testing::TestWithParam<LeftoverCase> { };

TEST_P(FileKeyValueStoreLeftoverTest, RemovesOnlyTheTemporariesOfInterruptedSaves)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString key = QStringLiteral("kestrova.settings.v2");
    FileKeyValueStore store(root.path());
    ASSERT_TRUE(store.setData(key, "{}"));
    // An empty file under the name of the case plays the leftover, next to a real value that must
    // survive the removal.
    QFile file(root.filePath(QString::fromUtf8(GetParam().name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // The return value counts the files removed. It is compared along with the file itself, so a
    // wrong count and a wrong removal both show.
    EXPECT_EQ(store.removeStaleTemporaries(key), GetParam().removed ? 1 : 0);
    EXPECT_EQ(file.exists(), !GetParam().removed);
    EXPECT_EQ(store.data(key), QByteArray("{}"));
}

// A leftover is the whole key, a dot, and exactly six letters or digits. ".fNwjcl" fits; five or
// seven characters, a hyphen among the six or in place of the dot, another key, or text before the
// key do not. The cases are named by index because test names may not contain dots or hyphens.
INSTANTIATE_TEST_SUITE_P(Names, FileKeyValueStoreLeftoverTest,
    testing::Values(LeftoverCase {"kestrova.settings.v2.fNwjcl", true},
        LeftoverCase {"kestrova.settings.v2.A1b2C3", true},
        LeftoverCase {"kestrova.settings.v2.fNwjc", false},
        LeftoverCase {"kestrova.settings.v2.fNwjclx", false},
        LeftoverCase {"kestrova.settings.v2.fN-jcl", false},
        LeftoverCase {"kestrova.settings.v2-fNwjcl", false},
        LeftoverCase {"kestrova.settings.v3.fNwjcl", false},
        LeftoverCase {"xkestrova.settings.v2.fNwjcl", false}, LeftoverCase {"notes.backup", false}),
    [](const testing::TestParamInfo<LeftoverCase>& p) { return "case" + std::to_string(p.index); });

} // namespace
