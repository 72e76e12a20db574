#pragma once

#include <optional>

#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/Workspace.h"
#include "platform/linux/LinuxIconTheme.h"
#include "platform/linux/LinuxRoots.h"

// The applications that the desktop launched, from the systemd units that desktops put
// each launched application in ("app-<launcher>-<desktop id>-<n>.scope" or
// "app-<desktop id>@<n>.service" under the user manager's app.slice), named by their
// desktop entries. A unit without a desktop entry, and every process outside such units,
// is no application. Desktop entries are read once and remembered. The icons of executables come
// from every desktop entry whose Exec runs the program with no arguments of its own (a shell or an
// interpreter runs someone else's program) and whose TryExec, if any, is installed, read once on
// first use.
//
// Icons are looked up in the icon themes of the XDG data folders and read only from regular
// files (see LinuxIconTheme and RegularFile).
//
// There is no polite quit on Linux that every application understands, so
// terminateApplication() always answers false and the caller sends SIGTERM.
class LinuxWorkspace final : public Workspace {
public:
    // The user's own session, desktop entries from the XDG data folders, names in the
    // language of the messages locale.
    explicit LinuxWorkspace(const LinuxRoots& roots = {});
    // `applicationDirs`: the folders of desktop entries, the first one winning;
    // `messagesLocale`: a POSIX locale name such as "de_DE.UTF-8".
    LinuxWorkspace(
        const LinuxRoots& roots, uint32_t uid, QStringList applicationDirs, QString messagesLocale);

    std::vector<RunningApplication> runningApplications() override;
    std::optional<QString> iconOfExecutable(const QString& executablePath) override;
    std::optional<IconImage> iconImage(
        const QString& iconName, const QString& themeName, int pixels) override;
    bool terminateApplication(int32_t pid) override;

    // The desktop id in the name of an application's unit, or nothing for any other unit.
    static std::optional<QString> desktopIdFromUnit(const QString& unitName);

    static QStringList defaultApplicationDirs();
    // The XDG data folders, the user's own first.
    static QStringList dataDirs();
    static QString defaultMessagesLocale();

private:
    struct DesktopEntry {
        std::optional<QString> name;
        QString path;
        std::optional<QString> icon;
        // The program its Exec runs, as written; empty where that is no program of its own.
        QString program;
    };

    void addApplications(const QString& slicePath, int depth, std::vector<RunningApplication>& applications);
    const std::optional<DesktopEntry>& desktopEntry(const QString& desktopId);
    std::optional<DesktopEntry> readDesktopEntry(const QString& path) const;
    void readExecutableIcons();

    const LinuxIconTheme m_iconTheme;
    QStringList m_cgroupRoots;
    QStringList m_applicationDirs;
    QStringList m_nameKeys; // "Name[de_DE]", "Name[de]", ..., "Name"
    QHash<QString, std::optional<DesktopEntry>> m_entries;
    // By the executable's canonical path; nothing where entries disagree.
    std::optional<QHash<QString, std::optional<QString>>> m_executableIcons;
};
