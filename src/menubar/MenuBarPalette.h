#pragma once

#include <QColor>

// The ten colours of the menu-bar images for one menu-bar appearance.
struct MenuBarPalette {
    QColor base;
    QColor subtle;
    QColor track;
    QColor divider;
    QColor blue;
    QColor purple;
    QColor green;
    QColor cyan;
    QColor warning;
    QColor critical;

    bool operator==(const MenuBarPalette&) const = default;
};
