#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <optional>

#include "platform/DesktopColorScheme.h"

// The settings an XSETTINGS manager (the desktop's settings daemon) publishes in the
// _XSETTINGS_SETTINGS property of its selection window: a byte-order mark, a serial and a list of
// named integers, strings and colours. Read whole or not at all: a blob whose counts or lengths
// run past its end, or that names an unknown type, is refused.
class XSettingsBlob {
public:
    static std::optional<XSettingsBlob> parse(QByteArrayView blob);

    std::optional<qint32> integer(const QByteArray& name) const;
    std::optional<QByteArray> string(const QByteArray& name) const;

    // The desktop theme's light or dark: dark when GTK applications are asked to prefer their dark
    // variant (Gtk/ApplicationPreferDarkTheme 1) or the theme's name ends in "-dark"
    // (Net/ThemeName "Adwaita-dark", "Mint-Y-Dark"), light for any other named theme, none when
    // the blob names no theme.
    DesktopColorScheme::Preference themePreference() const;

private:
    QHash<QByteArray, qint32> m_integers;
    QHash<QByteArray, QByteArray> m_strings;
};
