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
        bool operator==(const RunningApplication&) const = default;
    };

    virtual ~Workspace() = default;

    // The running applications in the desktop's order; empty when there are none or the
    // desktop cannot say.
    virtual std::vector<RunningApplication> runningApplications() = 0;

    // Asks the application with this pid to quit the way the user would; false when there
    // is no such application or it cannot be asked. May be called from another thread
    // than runningApplications().
    virtual bool terminateApplication(int32_t pid) = 0;
};
