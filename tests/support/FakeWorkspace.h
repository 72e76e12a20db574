#pragma once

#include "platform/Workspace.h"

// Running applications set by the test; a polite quit is answered from `quits`.
class FakeWorkspace final : public Workspace {
public:
    std::vector<RunningApplication> runningApplications() override { return applications; }

    bool terminateApplication(int32_t pid) override
    {
        terminateRequests.push_back(pid);
        return quits;
    }

    std::vector<RunningApplication> applications;
    bool quits = false;
    std::vector<int32_t> terminateRequests;
};
