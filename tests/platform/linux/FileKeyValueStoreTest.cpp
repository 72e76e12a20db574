#include "platform/linux/FileKeyValueStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

class FileKeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }

    QString path(const QString& relative) const { return m_root.filePath(relative); }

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
    EXPECT_EQ(store.data(key), std::nullopt);
    EXPECT_FALSE(QDir(path(QStringLiteral("config"))).exists()) << "reading must not create anything";

    const QByteArray value("{\"a\":1}\n\0tail", 13);
    ASSERT_TRUE(store.setData(key, value));
    EXPECT_EQ(store.data(key), value);
    EXPECT_EQ(FileKeyValueStore(path(QStringLiteral("config/mireval"))).data(key), value);

    ASSERT_TRUE(store.setData(key, QByteArray()));
    EXPECT_EQ(store.data(key), QByteArray());
}

TEST_F(FileKeyValueStoreTest, ReplacesTheWholeValueAndLeavesNoTemporaryFiles)
{
    FileKeyValueStore store(m_root.path());
    const QString key = QStringLiteral("k");
    ASSERT_TRUE(store.setData(key, QByteArray(4096, 'a')));
    ASSERT_TRUE(store.setData(key, QByteArrayLiteral("short")));
    EXPECT_EQ(store.data(key), QByteArrayLiteral("short"));
    EXPECT_EQ(entries(m_root.path()), QStringList {key});
}

// Stands in for a full disk: writes past `bytes` fail with EFBIG, even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        m_applied = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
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

    bool written = true;
    {
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.applied());
        written = store.setData(key, QByteArray(64 * 1024, 'x'));
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(store.data(key), QByteArrayLiteral("previous"));
    EXPECT_EQ(entries(m_root.path()), QStringList {key});
}

TEST_F(FileKeyValueStoreTest, RefusesKeysThatAreNotOneFileNameInItsDirectory)
{
    const QString directory = path(QStringLiteral("store"));
    FileKeyValueStore store(directory);
    ASSERT_TRUE(QDir().mkpath(directory));
    ASSERT_TRUE(store.setData(QStringLiteral("x"), QByteArrayLiteral("inside")));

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
    EXPECT_EQ(entries(m_root.path()), QStringList {QStringLiteral("store")});
    EXPECT_EQ(entries(directory), QStringList {QStringLiteral("x")});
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
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("k"))).isDir());
}

struct LeftoverCase {
    const char* name;
    bool removed;
};

class FileKeyValueStoreLeftoverTest : public testing::TestWithParam<LeftoverCase> { };

TEST_P(FileKeyValueStoreLeftoverTest, RemovesOnlyTheTemporariesOfInterruptedSaves)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString key = QStringLiteral("kestrova.settings.v2");
    FileKeyValueStore store(root.path());
    ASSERT_TRUE(store.setData(key, "{}"));
    QFile file(root.filePath(QString::fromUtf8(GetParam().name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_EQ(store.removeStaleTemporaries(key), GetParam().removed ? 1 : 0);
    EXPECT_EQ(file.exists(), !GetParam().removed);
    EXPECT_EQ(store.data(key), QByteArray("{}"));
}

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
