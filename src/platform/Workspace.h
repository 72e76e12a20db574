#pragma once

#include <cstdint>
#include <optional>
#include <vector>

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

    virtual ~Workspace() = default;

    // The running applications in the desktop's order; empty when there are none or the
    // desktop cannot say.
    virtual std::vector<RunningApplication> runningApplications() = 0;

    // The icon (as RunningApplication's) of the application whose description names
    // `executablePath` as the program it runs; nothing when none does, or several with different
    // icons do. Called on the thread of runningApplications().
    virtual std::optional<QString> iconOfExecutable(const QString& executablePath) = 0;

    // Asks the application with this pid to quit the way the user would; false when there
    // is no such application or it cannot be asked. May be called from another thread
    // than runningApplications().
    virtual bool terminateApplication(int32_t pid) = 0;
};
