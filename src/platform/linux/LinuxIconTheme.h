#pragma once

#include <QString>
#include <QStringList>

// Finds the file of an icon name as the freedesktop icon themes lay them out: each theme is a
// folder of that name in each of the icon folders, its index.theme (the first one found) lists
// its sub-folders with the sizes they hold and the themes it inherits; after the theme and what it
// inherits comes the fallback theme hicolor, then the loose pixmaps. A theme without an index is
// taken to hold "<size>x<size>[@<scale>]/<context>" and "scalable/<context>" folders, as a
// user's own ~/.local/share/icons/hicolor does. Only regular files count, and nothing but the
// index is read. Holds nothing that changes: safe from any thread.
class LinuxIconTheme {
public:
    // `iconDirs` hold themes, the first winning ($HOME/.icons, $XDG_DATA_HOME/icons,
    // $XDG_DATA_DIRS/icons); `pixmapDirs` hold loose images (/usr/share/pixmaps).
    LinuxIconTheme(QStringList iconDirs, QStringList pixmapDirs);

    // The path of the image of `name` in `theme` (empty for none but the fallback) closest to
    // `pixels` (the first of png, svg and xpm in the folder that fits best); empty when no theme
    // has it.
    QString find(const QString& name, const QString& theme, int pixels) const;

    // The icon folders of the user's session, from $HOME and the XDG data folders (`dataDirs`, the
    // user's own first).
    static QStringList defaultIconDirs(const QStringList& dataDirs);
    static QStringList defaultPixmapDirs(const QStringList& dataDirs);

private:
    struct Folder {
        QString path; // relative to the theme's folder
        int minimum = 0; // the sizes it fits, in pixels
        int maximum = 0;
    };
    struct Theme {
        QList<Folder> folders;
        QStringList inherits;
    };

    Theme readTheme(const QString& theme) const;
    QString findInTheme(const QString& name, const QString& theme, const Theme& index, int pixels) const;

    QStringList m_iconDirs;
    QStringList m_pixmapDirs;
};
