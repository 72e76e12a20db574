#pragma once

#include "platform/PowerSources.h"

// Power sources scripted by the test; by default the information cannot be obtained.
class FakePowerSources final : public PowerSources {
public:
    using Sources = std::optional<std::vector<std::optional<PropertyDictionary>>>;

    Sources snapshot() override
    {
        ++snapshotCalls;
        return sources;
    }

    Sources sources;
    int snapshotCalls = 0;
};
