/*
 * Checks where the program's icon comes from: the built-in one when the icon theme offers none,
 * otherwise the theme's. Both tests point Qt's icon lookup at a temporary folder and judge the
 * result by the colour of one pixel. Search paths and theme name are shared by the whole process,
 * so each test saves them first and puts them back at its end.
 */
#include "views/theme/ApplicationIcon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The colour of the icon drawn at 32 pixels, at (x, y).
QColor pixel(const QIcon& icon, int x, int y)
{
    const QImage image = icon.pixmap(QSize(32, 32), 1.0).toImage();
    // A pixmap can come out smaller than asked for, or null; the invalid colour then stands in for
    // a read outside the image.
    return image.size() == QSize(32, 32) ? image.pixelColor(x, y) : QColor();
}

// Every window carries the program's icon; where the icon theme has none, the built-in one.
TEST(ApplicationIcon, EveryWindowCarriesTheBuiltInIconWithoutATheme)
{
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QTemporaryDir empty;
    QIcon::setThemeSearchPaths({empty.path()});
    QIcon::setThemeName(QStringLiteral("none"));
    // Cleared first, so that the icon read back below can only come from install().
    QGuiApplication::setWindowIcon(QIcon());

    ApplicationIcon::install();
    const QIcon icon = QGuiApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    // The built-in icon's dark rounded square, left of its dial.
    const QColor built = pixel(icon, 4, 16);
    ASSERT_TRUE(built.isValid());
    EXPECT_EQ(built.alpha(), 255);
    EXPECT_LT(built.lightnessF(), 0.3);
    QWidget window;
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());

    QGuiApplication::setWindowIcon(QIcon());
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
}

// The desktop's icon theme comes first.
TEST(ApplicationIcon, TheIconThemesIconComesFirst)
{
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QTemporaryDir themes;
    const QString folder = themes.path() + QStringLiteral("/test-theme");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/32x32/apps")));
    QFile index(folder + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // The fixed size of 32 matches the size pixel() asks for, so the red picture is used unscaled.
    index.write(
        "[Icon Theme]\nName=test-theme\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
    index.close();
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(folder + QStringLiteral("/32x32/apps/" MIREVAL_APP_ID ".png")));
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("test-theme"));

    EXPECT_EQ(pixel(ApplicationIcon::icon(), 16, 16), QColor(Qt::red));

    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
}

} // namespace
