#pragma once

#include <QPoint>
#include <vector>

#include "menubar/StatusMenuEntry.h"

class QMenu;
class QWidget;

// Turns status-menu entries into a Qt menu.
class StatusMenuPopup {
public:
    StatusMenuPopup() = delete;

    // Adds `entries` to `menu`.
    static void fill(QMenu& menu, const std::vector<StatusMenuEntry>& entries);
    // A menu of `entries` that deletes itself once closed.
    static QMenu* build(const std::vector<StatusMenuEntry>& entries, QWidget* parent = nullptr);
    // Opens that menu with its top-left corner at `globalPosition` (moved to stay on screen),
    // unless a menu it opened is open still; returns the open menu.
    static QMenu* popUp(const std::vector<StatusMenuEntry>& entries, QPoint globalPosition);
};
