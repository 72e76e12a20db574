#pragma once

#include <QString>

#include "platform/InstalledCopy.h"

// An installed copy is the executable <prefix>/bin/mireval with <prefix>/share/mireval/ beside
// it; its identity is the desktop entry <prefix>/share/applications/<app id>.desktop. A run from
// a build tree is not installed. Decided once, at creation.
class LinuxInstalledCopy final : public InstalledCopy {
public:
    // `executablePath` is the running program's absolute path (QCoreApplication's file path).
    explicit LinuxInstalledCopy(QString executablePath);

    bool isInstalled() const override { return m_installed; }
    bool hasIdentifier() const override { return m_hasIdentifier; }
    QString executablePath() const override { return m_executablePath; }

private:
    QString m_executablePath;
    bool m_installed = false;
    bool m_hasIdentifier = false;
};
