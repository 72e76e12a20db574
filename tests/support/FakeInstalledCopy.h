#pragma once

#include <QString>

#include "platform/InstalledCopy.h"

// Where the program runs from, as the test sets it: an installed copy with its identity by default.
class FakeInstalledCopy final : public InstalledCopy {
public:
    bool isInstalled() const override { return installed; }
    bool hasIdentifier() const override { return identifier; }
    QString executablePath() const override { return path; }

    bool installed = true;
    bool identifier = true;
    QString path = QStringLiteral("/usr/bin/mireval");
};
