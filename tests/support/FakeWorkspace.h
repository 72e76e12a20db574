/*
 * Answers the workspace interface from public fields that the test fills in; each call reads them
 * afresh, so a test can change an answer between two calls.
 */
#pragma once

#include <map>

#include "platform/Workspace.h"

// Running applications, the icons of executables and icon images set by the test; a polite quit is answered
// from `quits`.
class FakeWorkspace final : public Workspace {
public:
    std::vector<RunningApplication> runningApplications() override { return applications; }

    std::optional<QString> iconOfExecutable(const QString& executablePath) override
    {
        const auto icon = executableIcons.find(executablePath);
        return icon == executableIcons.end() ? std::nullopt : std::optional(icon->second);
    }

    std::optional<IconImage> iconImage(const QString& iconName, const QString&, int) override
    {
        // The second string and the size are ignored: a name gets the same image for whatever size
        // is asked.
        const auto image = iconImages.find(iconName);
        return image == iconImages.end() ? std::nullopt : std::optional(image->second);
    }

    bool terminateApplication(int32_t pid) override
    {
        // Recorded whatever `quits` says, so a refused request is listed too.
        terminateRequests.push_back(pid);
        return quits;
    }

    std::vector<RunningApplication> applications;
    std::map<QString, QString> executableIcons;
    std::map<QString, IconImage> iconImages;
    bool quits = false;
    std::vector<int32_t> terminateRequests;
};
