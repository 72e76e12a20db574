#pragma once

#include <QIcon>

// The program's icon on its windows' title bars and task-bar entries: the desktop's icon theme's
// (com.mireval.Mireval, as an installed copy puts it there), else the one built into the program.
class ApplicationIcon {
public:
    ApplicationIcon() = delete;

    static QIcon icon();
    // Makes it the icon of every window of the program. After the application object.
    static void install();
};
