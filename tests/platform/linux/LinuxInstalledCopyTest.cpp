/*
 * Checks how an executable's path and the files around it decide whether a copy counts as
 * installed and whether it has an identifier. Each layout is built in a temporary directory of its
 * own, and only then is the object constructed with the executable's path and queried.
 */
#include "platform/linux/LinuxInstalledCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Layout {
    const char* name;
    const char* executable; // relative to the temporary prefix's parent
    std::vector<const char*> directories;
    std::vector<const char*> files;
    // In the table identified is true only where installed is true as well: a desktop entry beside
    // a copy that is not installed gives no identifier.
    bool installed;
    bool identified;
};

class LinuxInstalledCopyTest : public ::testing::TestWithParam<Layout> { };

TEST_P(LinuxInstalledCopyTest, TellsAnInstalledCopyFromABuildTree)
{
    const Layout& layout = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    for (const char* d : layout.directories)
        ASSERT_TRUE(dir.mkpath(QString::fromUtf8(d)));
    // The files stay empty, so the expected answers rest on names, places and kinds, not on
    // contents.
    for (const char* f : layout.files) {
        QFile file(dir.filePath(QString::fromUtf8(f)));
        ASSERT_TRUE(dir.mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString executable = dir.filePath(QString::fromUtf8(layout.executable));

    const LinuxInstalledCopy copy(executable);

    EXPECT_EQ(copy.isInstalled(), layout.installed);
    EXPECT_EQ(copy.hasIdentifier(), layout.identified);
    EXPECT_EQ(copy.executablePath(), executable);
}

const char* const desktopFile = "usr/share/applications/com.mireval.Mireval.desktop";

// The rows after the first each break the full layout: no desktop entry, no data directory, an
// executable under src instead of bin, another executable name, and a regular file where the data
// directory belongs.
INSTANTIATE_TEST_SUITE_P(Layouts, LinuxInstalledCopyTest,
    ::testing::Values(Layout {"Installed", "usr/bin/mireval", {"usr/share/mireval"},
                          {"usr/bin/mireval", desktopFile}, true, true},
        Layout {"InstalledWithoutDesktopEntry", "usr/bin/mireval", {"usr/share/mireval"}, {"usr/bin/mireval"},
            true, false},
        Layout {"NoDataDirectory", "usr/bin/mireval", {}, {"usr/bin/mireval", desktopFile}, false, false},
        Layout {
            "BuildTree", "build/src/mireval", {"build/share/mireval"}, {"build/src/mireval"}, false, false},
        Layout {"OtherName", "usr/bin/mireval-sample", {"usr/share/mireval"},
            {"usr/bin/mireval-sample", desktopFile}, false, false},
        Layout {"DataDirectoryIsAFile", "usr/bin/mireval", {},
            {"usr/bin/mireval", "usr/share/mireval", desktopFile}, false, false}),
    [](const ::testing::TestParamInfo<Layout>& param) { return std::string(param.param.name); });

} // namespace
