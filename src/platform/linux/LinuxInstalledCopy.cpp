/*
 * Decides once, from the executable's name, the folder it is in and what lies under the same
 * prefix, whether the program runs as an installed copy and has a desktop entry.
 */
#include "platform/linux/LinuxInstalledCopy.h"

#include <QDir>
#include <QFileInfo>

LinuxInstalledCopy::LinuxInstalledCopy(QString executablePath)
    : m_executablePath(std::move(executablePath))
{
    const QFileInfo executable(m_executablePath);
    const QDir bin = executable.absoluteDir();
    if (executable.fileName() != QLatin1StringView("mireval") || bin.dirName() != QLatin1StringView("bin"))
        return;
    QDir prefix = bin;
    // Goes from <prefix>/bin to <prefix>.
    if (!prefix.cdUp())
        return;
    m_installed = QFileInfo(prefix.filePath(QStringLiteral("share/mireval"))).isDir();
    m_hasIdentifier = m_installed
        && QFileInfo(prefix.filePath(QStringLiteral("share/applications/" MIREVAL_APP_ID ".desktop")))
               .isFile();
}
