/*
 * Turns the appearance setting and what the desktop reports into one dark-or-light answer, and
 * builds the widget palette for either answer. Both functions work from their arguments alone and
 * keep no state, so a caller has to ask again when one of the inputs changes.
 */
#include "views/theme/AppearanceResolver.h"

#include <QColor>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

bool AppearanceResolver::isDark(AppAppearance appearance, DesktopColorScheme::Preference desktop,
    DesktopColorScheme::Preference desktopTheme, const QByteArray& gtkTheme, const QPalette& startupPalette)
{
    switch (appearance) {
    case AppAppearance::light:
        return false;
    case AppAppearance::dark:
        return true;
    case AppAppearance::system:
        break;
    }
    // The first preference other than `none` wins: with `desktop` at none and `desktopTheme` at
    // light, the result is light even if the GTK theme's name ends in "-dark".
    for (const DesktopColorScheme::Preference preference : {desktop, desktopTheme}) {
        switch (preference) {
        case DesktopColorScheme::Preference::dark:
            return true;
        case DesktopColorScheme::Preference::light:
            return false;
        case DesktopColorScheme::Preference::none:
            break;
        }
    }
    // A theme name that is set settles the matter either way: "Adwaita" gives light without a look
    // at the palette.
    if (!gtkTheme.isEmpty())
        return gtkTheme.toLower().endsWith(":dark") || gtkTheme.toLower().endsWith("-dark");
    const QPalette& p = startupPalette;
    // Text lighter than its window means a dark palette; equal lightness counts as light.
    return p.color(QPalette::Window).lightnessF() < p.color(QPalette::WindowText).lightnessF();
}

QPalette AppearanceResolver::fusionPalette(bool dark)
{
    // The factory gives null for a style it cannot make, hence the fallback to a default palette.
    // The caller owns the style, which is needed only until its palette is copied.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = fusion ? fusion->standardPalette() : QPalette();
    if (!dark)
        return palette;
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 32);
    const QColor text(235, 235, 240);
    const QColor disabled(128, 128, 134);
    const QColor highlight(64, 128, 230);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(255, 90, 90));
    palette.setColor(QPalette::Light, QColor(70, 70, 74));
    palette.setColor(QPalette::Midlight, QColor(58, 58, 62));
    palette.setColor(QPalette::Mid, QColor(38, 38, 40));
    palette.setColor(QPalette::Dark, QColor(22, 22, 24));
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
    palette.setColor(QPalette::Link, highlight.lighter(130));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group writes the disabled group too, so these overrides must come after
    // the general colours above.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    // Disabled text is etched with the light colour; on a dark window that reads as a blur.
    palette.setColor(QPalette::Disabled, QPalette::Light, window);
    return palette;
}
