#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

// The applications the user launched, as the desktop knows them.
class Workspace {
public:
    struct RunningApplication {
        int32_t pid = 0;
        std::optional<QString> localizedName; // in the user's language
        std::optional<QString> bundlePath; // the file that describes the application
        std::optional<QString> bundleIdentifier;
        // Its icon: a name in the desktop's icon theme, or the absolute path of an image.
        std::optional<QString> iconName = std::nullopt;
        bool operator==(const RunningApplication&) const = default;
    };

    // An icon's image as its file holds it.
    struct IconImage {
        QByteArray bytes;
        QString format; // the file's suffix ("png", "svg", "xpm"), lower case; empty when it has none
        bool operator==(const IconImage&) const = default;
    };

    // An icon file is read only up to this size: an icon is a few kilobytes.
    static constexpr qint64 maximumIconBytes = qint64 {2} << 20;

    virtual ~Workspace() = default;

    // The running applications in the desktop's order; empty when there are none or the
    // desktop cannot say.
    virtual std::vector<RunningApplication> runningApplications() = 0;

    // The icon (as RunningApplication's) of the application whose description names
    // `executablePath` as the program it runs; nothing when none does, or several with different
    // icons do. Called on the thread of runningApplications().
    virtual std::optional<QString> iconOfExecutable(const QString& executablePath) = 0;

    // The image of an icon (as RunningApplication's) for about `pixels` pixels: an absolute path
    // is the file itself, a name is looked up in the icon theme `themeName` (the desktop's own;
    // may be empty), the themes it inherits, the fallback theme and the loose pixmaps. Only a
    // regular file of at most maximumIconBytes is read, and without waiting on it (a named pipe
    // or a device is no icon); nothing where there is none. Reads folders and files: call it off
    // the GUI thread. May be called from any thread, also while other calls run.
    virtual std::optional<IconImage> iconImage(const QString& iconName, const QString& themeName, int pixels)
        = 0;

    // Asks the application with this pid to quit the way the user would; false when there
    // is no such application or it cannot be asked. May be called from another thread
    // than runningApplications().
    virtual bool terminateApplication(int32_t pid) = 0;
};
