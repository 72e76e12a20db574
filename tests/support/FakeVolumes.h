#pragma once

#include <map>

#include "platform/Volumes.h"

// Resource values by path and a mounted-volume list, each scripted by the test.
class FakeVolumes final : public Volumes {
public:
    std::optional<ResourceValues> resourceValues(const QString& path) override
    {
        const auto it = values.find(path);
        return it == values.end() ? std::nullopt : it->second;
    }

    std::optional<std::vector<MountedVolume>> mountedVolumes() override { return mounted; }

    std::map<QString, std::optional<ResourceValues>> values;
    std::optional<std::vector<MountedVolume>> mounted = std::vector<MountedVolume> {};
};
