#pragma once

#include <QByteArray>
#include <QPalette>

#include "models/AppAppearance.h"
#include "platform/DesktopColorScheme.h"

// Decides whether the program's windows are light or dark, and gives the stock widgets their
// palette for it.
class AppearanceResolver {
public:
    AppearanceResolver() = delete;

    // `light` and `dark` decide alone; `system` follows the desktop's colour scheme (its settings
    // portal), then the desktop's theme (XSETTINGS), then a GTK_THEME that names a dark variant
    // ("Adwaita:dark"), then the palette the program started with.
    static bool isDark(AppAppearance appearance, DesktopColorScheme::Preference desktop,
        DesktopColorScheme::Preference desktopTheme, const QByteArray& gtkTheme,
        const QPalette& startupPalette);

    // The Fusion style's palette, light or dark.
    static QPalette fusionPalette(bool dark);
};
