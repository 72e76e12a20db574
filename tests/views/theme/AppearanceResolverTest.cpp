/*
 * Checks which source decides between the dark and light look, and what the two palettes look
 * like. The first test runs isDark over a table in which sources contradict one another, so a row
 * shows which one wins. The second bounds the lightness of the colours from fusionPalette, which
 * also supplies the first test's start-up palettes.
 */
#include "views/theme/AppearanceResolver.h"

#include <gtest/gtest.h>

namespace {

using Preference = DesktopColorScheme::Preference;

TEST(AppearanceResolver, SettingThenDesktopThenDesktopThemeThenGtkThemeThenStartupPalette)
{
    const QPalette light = AppearanceResolver::fusionPalette(false);
    const QPalette dark = AppearanceResolver::fusionPalette(true);
    // A source that answers none passes the question on. With the system setting and none from
    // both desktop and desktop theme, the GTK theme name decides, and an empty name leaves it to
    // the start-up palette.
    constexpr Preference none = Preference::none;
    struct Case {
        const char* name;
        AppAppearance setting;
        Preference desktop;
        Preference desktopTheme;
        QByteArray gtkTheme;
        const QPalette& startup;
        bool dark;
    };
    // In "system, desktop light over a dark theme" the start-up palette is dark too; the desktop's
    // word alone makes the result light, so false is expected.
    const Case cases[] = {
        {"light setting on a dark desktop", AppAppearance::light, Preference::dark, Preference::dark,
            "Adwaita:dark", dark, false},
        {"dark setting on a light desktop", AppAppearance::dark, Preference::light, Preference::light, "",
            light, true},
        {"system, desktop dark", AppAppearance::system, Preference::dark, none, "", light, true},
        {"system, desktop light", AppAppearance::system, Preference::light, none, "Adwaita:dark", dark,
            false},
        {"system, desktop light over a dark theme", AppAppearance::system, Preference::light,
            Preference::dark, "", dark, false},
        {"system, desktop dark over a light theme", AppAppearance::system, Preference::dark,
            Preference::light, "", light, true},
        {"system, no portal, dark theme", AppAppearance::system, none, Preference::dark, "Adwaita", light,
            true},
        {"system, no portal, light theme over a dark GTK theme", AppAppearance::system, none,
            Preference::light, "Adwaita:dark", dark, false},
        {"system, dark GTK theme", AppAppearance::system, none, none, "Adwaita:dark", light, true},
        {"system, dark GTK theme by name", AppAppearance::system, none, none, "Adwaita-dark", light, true},
        {"system, light GTK theme", AppAppearance::system, none, none, "Adwaita", dark, false},
        {"system, dark start-up palette", AppAppearance::system, none, none, "", dark, true},
        {"system, light start-up palette", AppAppearance::system, none, none, "", light, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            AppearanceResolver::isDark(c.setting, c.desktop, c.desktopTheme, c.gtkTheme, c.startup), c.dark)
            << c.name;
}

TEST(AppearanceResolver, FusionPalettes)
{
    const QPalette dark = AppearanceResolver::fusionPalette(true);
    const QPalette light = AppearanceResolver::fusionPalette(false);
    // Window and text sit at opposite ends of the 0 to 1 lightness range, so text stays readable
    // and swapped palettes would fail.
    EXPECT_LT(dark.color(QPalette::Window).lightnessF(), 0.3);
    EXPECT_GT(dark.color(QPalette::WindowText).lightnessF(), 0.8);
    EXPECT_GT(light.color(QPalette::Window).lightnessF(), 0.7);
    EXPECT_LT(light.color(QPalette::WindowText).lightnessF(), 0.3);
    EXPECT_NE(dark.color(QPalette::Disabled, QPalette::Text), dark.color(QPalette::Active, QPalette::Text));
}

} // namespace
