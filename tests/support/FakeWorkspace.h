#pragma once

#include <map>

#include "platform/Workspace.h"

// Running applications and the icons of executables set by the test; a polite quit is answered
// from `quits`.
class FakeWorkspace final : public Workspace {
public:
    std::vector<RunningApplication> runningApplications() override { return applications; }

    std::optional<QString> iconOfExecutable(const QString& executablePath) override
    {
        const auto icon = executableIcons.find(executablePath);
        return icon == executableIcons.end() ? std::nullopt : std::optional(icon->second);
    }

    bool terminateApplication(int32_t pid) override
    {
        terminateRequests.push_back(pid);
        return quits;
    }

    std::vector<RunningApplication> applications;
    std::map<QString, QString> executableIcons;
    bool quits = false;
    std::vector<int32_t> terminateRequests;
};
