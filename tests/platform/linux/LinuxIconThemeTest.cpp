/*
 * Builds small icon trees in a temporary directory and checks which path the lookup returns for a
 * name, a theme and a size in pixels. The tests write their files first and then construct the
 * theme over two icon folders, user before system, and one folder of loose pixmaps. The cases
 * cover index files, inheritance, the hicolor fallback, folders without an index and circular
 * inheritance. A lookup that finds nothing is expected to give an empty string.
 */
#include "platform/linux/LinuxIconTheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace Qt::StringLiterals;

class LinuxIconThemeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    // Parent folders are made first, because opening a file for writing does not create them. A
    // failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    void file(const QString& relative, const QByteArray& bytes = "image"_ba) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile out(path(relative));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    LinuxIconTheme theme() const
    {
        return LinuxIconTheme({path(u"user"_s), path(u"system"_s)}, {path(u"pixmaps"_s)});
    }

private:
    QTemporaryDir m_dir;
};

// The theme's index says which folders hold which sizes, in every icon folder; the closest size
// wins, the theme before what it inherits before the fallback before the loose pixmaps.
TEST_F(LinuxIconThemeTest, FindsTheClosestSizeThroughInheritanceAndFallback)
{
    // With no Threshold key the icon theme standard's default of 2 applies, so the 16x16 folder
    // serves sizes 14 to 18 and still matches at 17. The scalable folder serves 8 to 512.
    file(u"system/hicolor/index.theme"_s,
        "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,48x48/apps,scalable/apps\n\n"
        "[16x16/apps]\nSize=16\nType=Threshold\n\n[48x48/apps]\nSize=48\nType=Fixed\n\n"
        "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n"_ba);
    // Pastel reaches Base through Inherits alone, so "inherited" must come from Base although
    // hicolor holds a file of that name too.
    file(u"system/Pastel/index.theme"_s,
        "[Icon Theme]\nName=Pastel\nInherits=Base\nDirectories=apps/32\n\n[apps/32]\nSize=32\n"_ba);
    file(u"system/Base/index.theme"_s,
        "[Icon Theme]\nName=Base\nDirectories=apps/64\n\n[apps/64]\nSize=64\n"_ba);
    file(u"system/hicolor/16x16/apps/small.png"_s);
    file(u"system/hicolor/48x48/apps/small.png"_s);
    file(u"user/hicolor/48x48/apps/mine.png"_s); // the user's folder, under the system's index
    file(u"system/hicolor/scalable/apps/vector.svg"_s);
    file(u"system/hicolor/48x48/apps/vector.png"_s);
    file(u"system/Pastel/apps/32/themed.svg"_s);
    file(u"system/hicolor/48x48/apps/themed.png"_s);
    file(u"system/Base/apps/64/inherited.png"_s);
    file(u"system/hicolor/48x48/apps/inherited.png"_s);
    file(u"pixmaps/loose.xpm"_s);
    file(u"system/hicolor/48x48/apps/both.png"_s);
    file(u"pixmaps/both.png"_s);
    // Not regular files: never offered.
    QDir().mkpath(path(u"system/hicolor/48x48/apps/folder.png"_s));
    QDir().mkpath(path(u"user/hicolor/48x48/apps"_s));
    // Name and folder fit, but a FIFO is no image, and opening one for reading can block until a
    // writer comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(u"user/hicolor/48x48/apps/pipe.png"_s)).constData(), 0600), 0);

    const auto icons = theme();
    // An empty theme leaves hicolor and the pixmaps; an empty found means that nothing may be
    // returned. For "small" at 40 the 48 folder is 8 away and the 16 folder, reaching up to 18, is
    // 22 away, so 48 wins.
    const struct {
        QString name;
        QString theme;
        int pixels;
        QString found;
    } cases[] = {
        {u"small"_s, {}, 16, u"system/hicolor/16x16/apps/small.png"_s},
        {u"small"_s, {}, 17, u"system/hicolor/16x16/apps/small.png"_s}, // within the threshold
        {u"small"_s, {}, 40, u"system/hicolor/48x48/apps/small.png"_s},
        {u"vector"_s, {}, 64, u"system/hicolor/scalable/apps/vector.svg"_s},
        {u"vector"_s, {}, 48, u"system/hicolor/48x48/apps/vector.png"_s},
        {u"mine"_s, {}, 64, u"user/hicolor/48x48/apps/mine.png"_s},
        {u"themed"_s, u"Pastel"_s, 64, u"system/Pastel/apps/32/themed.svg"_s},
        {u"themed"_s, {}, 64, u"system/hicolor/48x48/apps/themed.png"_s},
        {u"inherited"_s, u"Pastel"_s, 64, u"system/Base/apps/64/inherited.png"_s},
        {u"loose"_s, u"Pastel"_s, 64, u"pixmaps/loose.xpm"_s},
        {u"both"_s, {}, 64, u"system/hicolor/48x48/apps/both.png"_s}, {u"folder"_s, {}, 64, {}},
        {u"pipe"_s, {}, 64, {}}, {u"missing"_s, u"Pastel"_s, 64, {}},
        {u"../hicolor/48x48/apps/small"_s, {}, 64, {}},
        {u"small"_s, u"../system/hicolor"_s, 16, u"system/hicolor/16x16/apps/small.png"_s}, // no such theme
    };
    for (const auto& c : cases) {
        // path() of an empty name gives the temporary directory itself, so an expected miss needs
        // its own empty string.
        EXPECT_EQ(icons.find(c.name, c.theme, c.pixels), c.found.isEmpty() ? QString() : path(c.found))
            << c.name.toStdString() << " in " << c.theme.toStdString() << " at " << c.pixels;
    }
}

// A user's own hicolor folder often comes without an index (and the system may have none):
// its "<size>x<size>/<context>" folders are taken as they are.
TEST_F(LinuxIconThemeTest, ThemeWithoutIndexIsReadFromItsFolders)
{
    file(u"user/hicolor/48x48/apps/tool.png"_s);
    file(u"user/hicolor/256x256/apps/tool.png"_s);
    file(u"user/hicolor/32x32@2/apps/sharp.png"_s);
    file(u"user/hicolor/scalable/apps/vector.svg"_s);
    file(u"user/hicolor/apps/odd.png"_s);
    const auto icons = theme();
    // The sizes come from the folder names: at 64 the 48 folder is 16 away and the 256 folder 192;
    // at 200 they are 152 and 56 away.
    EXPECT_EQ(icons.find(u"tool"_s, {}, 64), path(u"user/hicolor/48x48/apps/tool.png"_s));
    EXPECT_EQ(icons.find(u"tool"_s, {}, 200), path(u"user/hicolor/256x256/apps/tool.png"_s));
    EXPECT_EQ(icons.find(u"sharp"_s, {}, 64), path(u"user/hicolor/32x32@2/apps/sharp.png"_s));
    EXPECT_EQ(icons.find(u"vector"_s, {}, 64), path(u"user/hicolor/scalable/apps/vector.svg"_s));
    // "apps" directly under the theme names no size, so its file is not found.
    EXPECT_EQ(icons.find(u"odd"_s, {}, 64), QString());
}

// A theme that inherits itself, or its heirs in a circle, ends the search rather than looping.
TEST_F(LinuxIconThemeTest, InheritanceLoopsEnd)
{
    // A names itself and B, and B names A, which makes both kinds of circle. Neither lists a
    // folder, so x can come only from hicolor, and y makes the search run to its end.
    file(u"system/A/index.theme"_s, "[Icon Theme]\nInherits=B,A\nDirectories=\n"_ba);
    file(u"system/B/index.theme"_s, "[Icon Theme]\nInherits=A\nDirectories=\n"_ba);
    file(u"system/hicolor/48x48/apps/x.png"_s);
    EXPECT_EQ(theme().find(u"x"_s, u"A"_s, 48), path(u"system/hicolor/48x48/apps/x.png"_s));
    EXPECT_EQ(theme().find(u"y"_s, u"A"_s, 48), QString());
}

} // namespace
