#pragma once

#include <QString>

// What the running program knows about where it was started from.
class InstalledCopy {
public:
    virtual ~InstalledCopy() = default;

    // True when the program runs as an installed copy rather than from a build tree.
    virtual bool isInstalled() const = 0;

    // True when the installed copy's desktop entry (its identity towards the desktop) is
    // installed beside it.
    virtual bool hasIdentifier() const = 0;

    // Absolute path of the running executable.
    virtual QString executablePath() const = 0;
};
