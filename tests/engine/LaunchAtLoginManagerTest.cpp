/*
 * Runs the login autostart manager against a temporary home directory and a fake installed copy,
 * so the desktop entry it writes, reads and removes is a real file while the user's own session
 * stays untouched. A test arranges the fake copy or the files first and builds the manager after
 * that, because the manager already takes in the current state on construction. It then switches
 * the setting and compares three things: the manager's answers, the file on disk and the
 * announcements recorded in order. Parameterised suites cover existing entries, quoting of the
 * program path and the choice of the default directory.
 */
#include "engine/LaunchAtLoginManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeInstalledCopy.h"

namespace {

// The first text is the one that stands after construction and after refresh() in a build tree;
// the second is announced in answer to switching on.
const QString refreshText = QStringLiteral("请通过打包后的 Mireval 运行以启用开机自启");
const QString switchText = QStringLiteral("请先将应用打包为 Mireval 再开启登录自启动");

class LaunchAtLoginManagerTest : public ::testing::Test {
protected:
    // Neither this directory nor its parent exists at first, so a test can tell from their absence
    // that nothing was written.
    QString autostart() const { return home.filePath(QStringLiteral("config/autostart")); }
    QString entry() const { return autostart() + QStringLiteral("/com.mireval.Mireval.desktop"); }

    // A missing file and an empty one both come back as an empty array; tests that care about the
    // difference ask QFileInfo::exists() as well.
    QByteArray readEntry() const
    {
        QFile file(entry());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A failed ASSERT leaves only this helper, not the calling test. The file is closed when the
    // helper returns, so the contents are on disk before a manager is built.
    void writeEntry(const QByteArray& contents) const
    {
        QDir().mkpath(autostart());
        QFile file(entry());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // What the manager announced, in order.
    void record(LaunchAtLoginManager& manager)
    {
        // Connected after construction, so whatever the constructor announces is not in the list.
        QObject::connect(&manager, &LaunchAtLoginManager::isEnabledChanged,
            [this](bool enabled) { events.push_back(enabled ? "enabled" : "disabled"); });
        QObject::connect(&manager, &LaunchAtLoginManager::statusMessageChanged,
            [this](const std::optional<QString>& message) {
                events.push_back(message ? "message: " + message->toStdString() : "no message");
            });
    }

    QTemporaryDir home;
    FakeInstalledCopy copy;
    std::vector<std::string> events;
};

TEST_F(LaunchAtLoginManagerTest, ABuildTreeRunExplainsAndWritesNothing)
{
    // Must precede the constructor, which already settles the state and the message from it.
    copy.installed = false;
    LaunchAtLoginManager manager(copy, autostart());
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_EQ(manager.statusMessage(), refreshText);

    record(manager);
    manager.setEnabled(true);
    manager.refresh();

    EXPECT_FALSE(manager.isEnabled());
    EXPECT_EQ(manager.statusMessage(), refreshText);
    // Checks the directory and not just the entry: a refused switch must not even create the
    // folder.
    EXPECT_FALSE(QFileInfo::exists(autostart()));
    EXPECT_EQ(events,
        (std::vector<std::string> {"message: " + switchText.toStdString(), "disabled", "disabled",
            "message: " + refreshText.toStdString()}));
}

TEST_F(LaunchAtLoginManagerTest, SwitchingOnWritesTheEntryAndOffRemovesIt)
{
    LaunchAtLoginManager manager(copy, autostart());
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_EQ(manager.statusMessage(), std::nullopt);

    record(manager);
    manager.setEnabled(true);

    EXPECT_TRUE(manager.isEnabled());
    EXPECT_EQ(manager.statusMessage(), std::nullopt);
    // Compared byte for byte, final newline included; the path is the one the fake copy has when a
    // test sets none.
    EXPECT_EQ(readEntry(),
        QByteArray("[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Mireval\n"
                   "Exec=/usr/bin/mireval\n"
                   "Terminal=false\n"));

    manager.setEnabled(false);

    EXPECT_FALSE(manager.isEnabled());
    EXPECT_EQ(manager.statusMessage(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(entry()));
    // Every assignment is announced, also of an unchanged value.
    EXPECT_EQ(events, (std::vector<std::string> {"enabled", "no message", "disabled", "no message"}));

    // Switching off with no entry left is a success, not a failed removal, so no message may
    // appear.
    manager.setEnabled(false);
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_EQ(manager.statusMessage(), std::nullopt);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct ExistingEntry {
    const char* name;
    const char* contents;
    bool enabled;
};

class ExistingEntryTest : public LaunchAtLoginManagerTest,
                          public ::testing::WithParamInterface<ExistingEntry> { };

TEST_P(ExistingEntryTest, RefreshReadsWhatTheSessionWouldStart)
{
    writeEntry(GetParam().contents);
    const LaunchAtLoginManager manager(copy, autostart());
    EXPECT_EQ(manager.isEnabled(), GetParam().enabled);
    EXPECT_EQ(manager.statusMessage(), std::nullopt);
}

// A key counts only inside the [Desktop Entry] group, which is why Hidden=true under another group
// leaves the entry on and an Exec line without a group leaves it off. "Hidden = true" also checks
// that blanks around the equals sign are accepted.
INSTANTIATE_TEST_SUITE_P(Entries, ExistingEntryTest,
    ::testing::Values(ExistingEntry {"Plain", "[Desktop Entry]\nType=Application\nExec=mireval\n", true},
        ExistingEntry {"Hidden", "[Desktop Entry]\nExec=mireval\nHidden = true\n", false},
        ExistingEntry {"HiddenFalse", "[Desktop Entry]\nExec=mireval\nHidden=false\n", true},
        ExistingEntry {
            "SwitchedOffInGnome", "[Desktop Entry]\nExec=mireval\nX-GNOME-Autostart-enabled=false\n", false},
        ExistingEntry {
            "HiddenInAnotherGroup", "[Desktop Entry]\nExec=mireval\n[Desktop Action x]\nHidden=true\n", true},
        ExistingEntry {"NoDesktopEntryGroup", "Exec=mireval\n", false}, ExistingEntry {"Empty", "", false}),
    [](const ::testing::TestParamInfo<ExistingEntry>& param) { return std::string(param.param.name); });

TEST_F(LaunchAtLoginManagerTest, AFailedRegistrationSaysWhyAndShowsTheActualState)
{
    // A file where the autostart directory should be makes every write fail.
    QFile blocker(autostart());
    // Creates only the parent directory, so that the name of the autostart directory is still free
    // for the blocking file.
    ASSERT_TRUE(home.path().size() > 0 && QDir().mkpath(QFileInfo(autostart()).path()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LaunchAtLoginManager manager(copy, autostart());

    manager.setEnabled(true);

    EXPECT_FALSE(manager.isEnabled());
    ASSERT_TRUE(manager.statusMessage());
    EXPECT_TRUE(manager.statusMessage()->startsWith(QStringLiteral("设置失败：")));
    // Longer than the prefix alone, so a reason must follow it.
    EXPECT_GT(manager.statusMessage()->size(), QStringLiteral("设置失败：").size());

    // It stays until the next refresh.
    manager.refresh();
    EXPECT_EQ(manager.statusMessage(), std::nullopt);
}

TEST_F(LaunchAtLoginManagerTest, AFailedRemovalSaysWhy)
{
    // A directory with something in it where the entry should be cannot be removed as a file.
    ASSERT_TRUE(QDir().mkpath(entry() + QStringLiteral("/inside")));
    LaunchAtLoginManager manager(copy, autostart());

    manager.setEnabled(false);

    // Something exists at the entry's path, yet a directory is no entry the session could start,
    // so the state is off.
    EXPECT_FALSE(manager.isEnabled());
    ASSERT_TRUE(manager.statusMessage());
    EXPECT_TRUE(manager.statusMessage()->startsWith(QStringLiteral("设置失败：")));
}

struct Quoting {
    const char* name;
    const char* path;
    const char* exec;
};

class ExecQuotingTest : public LaunchAtLoginManagerTest, public ::testing::WithParamInterface<Quoting> { };

TEST_P(ExecQuotingTest, TheExecLineFollowsTheDesktopEntryRules)
{
    copy.path = QString::fromUtf8(GetParam().path);
    LaunchAtLoginManager manager(copy, autostart());
    manager.setEnabled(true);

    // A line break copied raw from the path would split the Exec line here and fail the comparison
    // below.
    const QList<QByteArray> lines = readEntry().split('\n');
    const auto exec
        = std::find_if(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("Exec="); });
    ASSERT_NE(exec, lines.end());
    // Drops the five characters of "Exec=".
    EXPECT_EQ(exec->mid(5).toStdString(), std::string(GetParam().exec));
    // The escaped entry must also be understood when the manager reads its own file back.
    EXPECT_TRUE(manager.isEnabled());
}

// Two layers of escaping add up. Inside quotes a backslash goes before a double quote, backtick,
// dollar or backslash, and the string layer then doubles each backslash: one backslash in the path
// becomes two, then four. A line break or tab needs the string layer alone, hence a single
// backslash. A percent sign is doubled but does not call for quotes by itself, while a blank does.
INSTANTIATE_TEST_SUITE_P(Paths, ExecQuotingTest,
    ::testing::Values(Quoting {"Plain", "/usr/local/bin/mireval", "/usr/local/bin/mireval"},
        Quoting {"Space", "/home/li lei/.local/bin/mireval", R"("/home/li lei/.local/bin/mireval")"},
        Quoting {"DoubleQuote", R"(/opt/say "hi"/bin/mireval)", R"("/opt/say \\"hi\\"/bin/mireval")"},
        Quoting {"SingleQuote", "/opt/it's/bin/mireval", R"("/opt/it's/bin/mireval")"},
        Quoting {"Dollar", "/opt/$HOME/bin/mireval", R"("/opt/\\$HOME/bin/mireval")"},
        Quoting {"Backtick", "/opt/`id`/bin/mireval", R"("/opt/\\`id\\`/bin/mireval")"},
        Quoting {"Backslash", R"(/opt/a\b/bin/mireval)", R"("/opt/a\\\\b/bin/mireval")"},
        Quoting {"Percent", "/opt/100%/bin/mireval", "/opt/100%%/bin/mireval"},
        Quoting {"PercentQuoted", "/opt/100% sure/bin/mireval", R"("/opt/100%% sure/bin/mireval")"},
        Quoting {"FieldCodeLookalike", "/opt/%f/bin/mireval", "/opt/%%f/bin/mireval"},
        Quoting {"Newline", "/opt/a\nb/bin/mireval", R"("/opt/a\nb/bin/mireval")"},
        Quoting {"Tab", "/opt/a\tb/bin/mireval", R"("/opt/a\tb/bin/mireval")"},
        Quoting {"ShellCharacters", "/opt/a;b&c|d<e>f~g*h?i#j(k)/bin/mireval",
            R"("/opt/a;b&c|d<e>f~g*h?i#j(k)/bin/mireval")"},
        Quoting {"EqualsAndUnicode", "/opt/监视=1/bin/mireval", "/opt/监视=1/bin/mireval"}),
    [](const ::testing::TestParamInfo<Quoting>& param) { return std::string(param.param.name); });

struct ConfigHome {
    const char* name;
    // Nothing removes the variable, an empty string sets it to empty; both must lead to the same
    // default.
    std::optional<const char*> xdgConfigHome;
    const char* expected; // with $HOME standing for the home directory
};

class DefaultDirectoryTest : public ::testing::TestWithParam<ConfigHome> {
protected:
    void SetUp() override
    {
        // Asks separately whether the variable is set, since qgetenv() gives an empty array for an
        // unset and for an empty one.
        saved = qEnvironmentVariableIsSet("XDG_CONFIG_HOME") ? std::optional(qgetenv("XDG_CONFIG_HOME"))
                                                             : std::nullopt;
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so a value left behind would reach the
        // tests that run later.
        if (saved)
            qputenv("XDG_CONFIG_HOME", *saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    std::optional<QByteArray> saved;
};

TEST_P(DefaultDirectoryTest, FollowsXdgConfigHome)
{
    if (GetParam().xdgConfigHome)
        qputenv("XDG_CONFIG_HOME", *GetParam().xdgConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
    QString expected = QString::fromUtf8(GetParam().expected);
    expected.replace(QStringLiteral("$HOME"), QDir::homePath());
    EXPECT_EQ(LaunchAtLoginManager::defaultAutostartDirectory(), expected);
}

INSTANTIATE_TEST_SUITE_P(Environments, DefaultDirectoryTest,
    ::testing::Values(ConfigHome {"Unset", std::nullopt, "$HOME/.config/autostart"},
        ConfigHome {"Empty", "", "$HOME/.config/autostart"},
        ConfigHome {"Absolute", "/srv/conf", "/srv/conf/autostart"},
        // Relative paths are not valid there and are ignored.
        ConfigHome {"Relative", "conf", "$HOME/.config/autostart"}),
    [](const ::testing::TestParamInfo<ConfigHome>& param) { return std::string(param.param.name); });

} // namespace
