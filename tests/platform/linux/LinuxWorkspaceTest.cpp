/*
 * Tests LinuxWorkspace, which finds running desktop applications through their systemd units and
 * describes them from desktop entries and icon themes. The first tests run it over a recorded tree
 * with two folders of entries and check names, entry paths and ids, also by locale.
 * DesktopIdFromUnitName covers the parsing of unit names alone. The last two build temporary
 * folders and point environment variables at them: one matches executables to the icons of
 * entries, the other reads icon images and refuses whatever is not a regular file of acceptable
 * size.
 */
#include "platform/linux/LinuxWorkspace.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TestSupport.h"

namespace {

using namespace Qt::StringLiterals;
using Application = Workspace::RunningApplication;

// Only the sys root is replaced. The folders are passed in order of precedence, data before data2.
LinuxWorkspace fixtureWorkspace(const QString& locale)
{
    LinuxRoots roots;
    roots.sys = testsupport::fixturePath(QStringLiteral("workspace/sys")).toStdString();
    return LinuxWorkspace(roots, 1000,
        {testsupport::fixturePath(QStringLiteral("workspace/data/applications")),
            testsupport::fixturePath(QStringLiteral("workspace/data2/applications"))},
        locale);
}

// Sorted so that the comparisons do not depend on the order in which the units are found.
std::vector<Application> byPid(std::vector<Application> applications)
{
    std::sort(applications.begin(), applications.end(),
        [](const Application& a, const Application& b) { return a.pid < b.pid; });
    return applications;
}

// The path of the desktop entry that an application is expected to report, such as
// workspace/data/applications/firefox-esr.desktop for "data" and "firefox-esr".
QString entry(const char* dir, const char* id)
{
    return testsupport::fixturePath(QStringLiteral("workspace/") + QString::fromUtf8(dir)
        + QStringLiteral("/applications/") + QString::fromUtf8(id) + QStringLiteral(".desktop"));
}

TEST(LinuxWorkspace, LaunchedApplicationsFromTheirUnitsAndDesktopEntries)
{
    auto workspace = fixtureWorkspace(QStringLiteral("de_DE.UTF-8"));

    const auto applications = byPid(workspace.runningApplications());

    // Rows are in order of pid, as byPid() returns them. Konsole is listed without a name, so a
    // missing name must not drop the application, and the nested one has its entry in the second
    // folder.
    const std::vector<Application> expected {
        {4321, QStringLiteral("Terminal für Deutschland"), entry("data", "org.gnome.Terminal"),
            QStringLiteral("org.gnome.Terminal")},
        {5000, std::nullopt, entry("data", "org.kde.konsole"), QStringLiteral("org.kde.konsole")},
        {6000, QStringLiteral("Firefox ESR"), entry("data", "firefox-esr"), QStringLiteral("firefox-esr"),
            QStringLiteral("firefox-esr")},
        {8000, QStringLiteral("Nested App"), entry("data2", "org.example.Nested"),
            QStringLiteral("org.example.Nested")},
    };
    EXPECT_EQ(applications, expected);
}

TEST(LinuxWorkspace, NameFollowsTheMessagesLocale)
{
    struct Case {
        const char* locale;
        const char* name;
    };
    // The most specific match wins: de_DE has a name of its own, while de_AT falls back to the
    // plain de one once the encoding and the modifier are set aside. A language without a
    // translation, C and an empty locale all take the untranslated name.
    const Case cases[] = {
        {"de_DE.UTF-8", "Terminal für Deutschland"},
        {"de_AT.UTF-8@euro", "Terminal (de)"},
        {"de", "Terminal (de)"},
        {"fr_FR.UTF-8", "Terminal"},
        {"C", "Terminal"},
        {"", "Terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        auto workspace = fixtureWorkspace(QString::fromUtf8(c.locale));
        const auto applications = byPid(workspace.runningApplications());
        ASSERT_FALSE(applications.empty());
        // After sorting, the first application is the terminal with pid 4321, the one whose entry
        // has translations.
        EXPECT_EQ(applications.front().localizedName, QString::fromUtf8(c.name));
    }
}

TEST(LinuxWorkspace, NoSessionGivesNoApplications)
{
    LinuxRoots roots;
    roots.sys = "/nonexistent";
    LinuxWorkspace workspace(roots, 1000, {}, QStringLiteral("C"));

    EXPECT_TRUE(workspace.runningApplications().empty());
}

TEST(LinuxWorkspace, ThereIsNoPoliteQuit)
{
    auto workspace = fixtureWorkspace(QStringLiteral("C"));
    // The pid is one the fixture does list, so the refusal does not come from an unknown process.
    EXPECT_FALSE(workspace.terminateApplication(4321));
}

TEST(LinuxWorkspace, DesktopIdFromUnitName)
{
    struct Case {
        const char* unit;
        std::optional<QString> id;
    };
    // An id follows "app-" and an optional launcher name, and ends at the last dash and number of
    // a scope or at the @ of a service. Dashes inside an id are escaped, so firefox\x2desr gives
    // firefox-esr, while a-b-c has one dash too many and is rejected. Broken escapes and an
    // escaped slash give no id either.
    const Case cases[] = {
        {"app-gnome-org.gnome.Terminal-4321.scope", QStringLiteral("org.gnome.Terminal")},
        {"app-org.gnome.Terminal-4321.scope", QStringLiteral("org.gnome.Terminal")},
        {"app-flatpak-org.mozilla.firefox-99.scope", QStringLiteral("org.mozilla.firefox")},
        {"app-gnome-firefox\\x2desr-6000.scope", QStringLiteral("firefox-esr")},
        {"app-org.kde.konsole@a1b2.service", QStringLiteral("org.kde.konsole")},
        {"app-kde-org.kde.dolphin@x.service", QStringLiteral("org.kde.dolphin")},
        {"app-org.kde.kate.service", QStringLiteral("org.kde.kate")},
        {"app-gnome-caf\\xc3\\xa9-1.scope", QStringLiteral("café")},
        {"app-a-b-c-1.scope", std::nullopt}, // a dash that is not escaped: not the desktops' form
        {"app-gnome-x\\x2fy-1.scope", std::nullopt}, // no path in an id
        {"app-gnome-bad\\x2-1.scope", std::nullopt},
        {"app-gnome-bad\\xzz-1.scope", std::nullopt},
        {"app-1.scope", std::nullopt},
        {"app-.service", std::nullopt},
        {"app-graphical.slice", std::nullopt},
        {"dbus-:1.2-org.gnome.Calculator@0.service", std::nullopt},
        {"session-2.scope", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinuxWorkspace::desktopIdFromUnit(QString::fromUtf8(c.unit)), c.id) << c.unit;
}

// The icon of a process outside any application unit comes from the desktop entries that name
// its executable: by an Exec that runs the program alone, confirmed by its TryExec if it has one.
TEST(LinuxWorkspace, ExecutablesTakeTheIconOfTheEntriesThatNameThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    // Makes an empty executable file in bin and returns its canonical path. Processes are known by
    // that path, which may differ from the one used here if the temporary folder itself lies
    // behind a link.
    const auto program = [&](const QString& name) {
        QFile file(bin + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return QFileInfo(file).canonicalFilePath();
    };
    const QString tool = program(QStringLiteral("tool"));
    const QString viewer = program(QStringLiteral("viewer"));
    QFile::link(viewer, bin + QStringLiteral("/viewer-link"));
    const QString interpreter = program(QStringLiteral("interp"));
    const QString tool2 = program(QStringLiteral("tool2"));
    const QString tool3 = program(QStringLiteral("tool3"));
    const QString shared = program(QStringLiteral("shared"));
    const QString spaced = program(QStringLiteral("with space"));
    const QString shadowed = program(QStringLiteral("shadowed"));
    // Writes an entry with the given id to a folder; the body supplies the keys below the group
    // header.
    const auto write = [&](const QString& folder, const QString& id, const QString& body) {
        QDir().mkpath(dir.filePath(folder));
        QFile file(dir.filePath(folder + u'/' + id + QStringLiteral(".desktop")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringLiteral("[Desktop Entry]\n") + body).toUtf8());
    };
    // A bare program name is looked up in PATH, and a field code such as %U does not count as an
    // argument, so this entry still runs the program alone.
    write(u"one"_s, u"tool"_s, u"Icon=tool-icon\nExec=tool %U\n"_s);
    // TryExec names the program directly and Exec goes through the link; both lead to the same
    // file, so they agree.
    write(u"one"_s, u"viewer"_s, u"Icon=viewer\nTryExec=viewer\nExec="_s + bin + u"/viewer-link %F\n"_s);
    write(u"one"_s, u"script"_s, u"Icon=script\nExec=interp /usr/share/script.py\n"_s);
    // TryExec names no program of its own: an interpreter's processes run anyone's scripts.
    write(u"one"_s, u"tryscript"_s, u"Icon=tryscript\nTryExec=interp\nExec=interp /usr/share/app.py\n"_s);
    // TryExec names an installed program other than the one Exec runs. The entry stays valid, but
    // its icon belongs to tool2 and not to interp.
    write(u"one"_s, u"trytool"_s, u"Icon=trytool\nTryExec=interp\nExec=tool2\n"_s);
    write(u"one"_s, u"uninstalled"_s, u"Icon=uninstalled\nTryExec=no-such-program\nExec=tool3\n"_s);
    write(u"one"_s, u"first"_s, u"Icon=first\nExec=shared\n"_s);
    write(u"one"_s, u"second"_s, u"Icon=second\nExec=shared %f\n"_s);
    write(u"one"_s, u"spaced"_s, u"Icon=/opt/spaced.png\nExec=\""_s + bin + u"/with space\"\n"_s);
    // Names the same program as the first entry but has no icon, so it must not count as a second,
    // conflicting answer.
    write(u"one"_s, u"noicon"_s, u"Exec="_s + tool + u"\n"_s);
    write(u"one"_s, u"gone"_s, u"Icon=gone\nExec=no-such-program\n"_s);
    // The same id in both folders is one entry, and the first folder's version hides the other.
    // Were both counted, their different icons would leave the program without one.
    write(u"one"_s, u"shadow"_s, u"Icon=shadow-one\nExec=shadowed\n"_s);
    write(u"two"_s, u"shadow"_s, u"Icon=shadow-two\nExec=shadowed\n"_s);
    const QByteArray path = qgetenv("PATH");
    // The bin folder goes in front so that the bare names above resolve to the files made here. It
    // stays in place until the lookups are done, so it does not matter whether programs are
    // resolved on construction or on demand.
    qputenv("PATH", bin.toUtf8() + ':' + path);
    LinuxWorkspace workspace(LinuxRoots {}, 1000, {dir.filePath(u"one"_s), dir.filePath(u"two"_s)}, u"C"_s);

    const struct {
        QString executable;
        std::optional<QString> icon;
    } cases[] = {
        {tool, u"tool-icon"_s},
        {viewer, u"viewer"_s}, // through the link
        {interpreter, std::nullopt}, // runs a script of someone else's, TryExec or not
        {tool2, u"trytool"_s}, // by Exec alone
        {tool3, std::nullopt}, // TryExec's program is not installed
        {shared, std::nullopt}, // two entries, two icons
        {spaced, u"/opt/spaced.png"_s},
        {shadowed, u"shadow-one"_s}, // the first folder's entry of an id
        {bin + u"/viewer-link"_s, std::nullopt}, // processes are named by the linked file
        {u"/nonexistent/tool"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(workspace.iconOfExecutable(c.executable), c.icon) << c.executable.toStdString();
    // EXPECT_EQ does not leave the test on a failure, so this line is reached and later tests in
    // the same process get their PATH back.
    qputenv("PATH", path);
}

// Icons come from the icon themes of the user's XDG folders and from absolute paths, and only a
// regular file of an icon's size is read: a named pipe there (which another program of the session
// can put in place) would block whoever opens it.
TEST(LinuxWorkspace, IconImagesAreReadOnlyFromRegularFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto file = [&](const QString& relative, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(dir.filePath(relative)).path());
        QFile out(dir.filePath(relative));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    const auto fifo = [&](const QString& relative) {
        QDir().mkpath(QFileInfo(dir.filePath(relative)).path());
        EXPECT_EQ(::mkfifo(QFile::encodeName(dir.filePath(relative)).constData(), 0600), 0);
    };
    file(u"home/.local/share/icons/hicolor/48x48/apps/tool.png"_s, "png bytes"_ba);
    file(u"system/icons/hicolor/scalable/apps/vector.svg"_s, "<svg/>"_ba);
    file(u"system/pixmaps/loose.xpm"_s, "xpm bytes"_ba);
    file(u"abs/Icon.PNG"_s, "absolute"_ba);
    // One byte above the limit, the smallest file that has to be refused for its size.
    file(u"abs/huge.png"_s, QByteArray(Workspace::maximumIconBytes + 1, 'x'));
    fifo(u"home/.local/share/icons/hicolor/48x48/apps/x.png"_s);
    fifo(u"abs/pipe.png"_s);
    // A link to the pipe has to be judged by what it points to, not by being a link.
    QFile::link(dir.filePath(u"abs/pipe.png"_s), dir.filePath(u"abs/pipe-link.png"_s));

    const QByteArray home = qgetenv("HOME");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    // The workspace must take its folders from the environment while it is constructed: the old
    // values are put back right after it, before the first icon is asked for.
    qputenv("HOME", dir.filePath(u"home"_s).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(u"home/.local/share"_s).toUtf8());
    qputenv("XDG_DATA_DIRS", dir.filePath(u"system"_s).toUtf8());
    LinuxWorkspace workspace;
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", dataHome);
    qputenv("XDG_DATA_DIRS", dataDirs);

    using Image = Workspace::IconImage;
    // The second part of an image is its format, taken from the file's suffix in lower case, so
    // Icon.PNG gives "png". Names are searched for in the themes and in pixmaps, absolute paths
    // are opened directly. The refused ones include a folder and /dev/zero, which would never come
    // to an end if it were read.
    const struct {
        QString icon;
        std::optional<Image> image;
    } cases[] = {
        {u"tool"_s, Image {"png bytes"_ba, u"png"_s}},
        {u"vector"_s, Image {"<svg/>"_ba, u"svg"_s}},
        {u"loose"_s, Image {"xpm bytes"_ba, u"xpm"_s}},
        {dir.filePath(u"abs/Icon.PNG"_s), Image {"absolute"_ba, u"png"_s}},
        {u"x"_s, std::nullopt}, // a named pipe in the theme
        {dir.filePath(u"abs/pipe.png"_s), std::nullopt},
        {dir.filePath(u"abs/pipe-link.png"_s), std::nullopt},
        {dir.filePath(u"abs/huge.png"_s), std::nullopt},
        {dir.filePath(u"abs"_s), std::nullopt},
        {u"/dev/zero"_s, std::nullopt},
        {u"abs/Icon.PNG"_s, std::nullopt}, // relative paths mean nothing
        {u"missing"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(workspace.iconImage(c.icon, {}, 64), c.image) << c.icon.toStdString();
}

} // namespace
