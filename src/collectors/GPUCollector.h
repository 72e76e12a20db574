#pragma once

#include <cstdint>
#include <optional>

#include "models/GPUMetrics.h"
#include "platform/Clock.h"
#include "platform/PropertyDictionary.h"
#include "platform/Registry.h"

// Reads the graphics accelerators' performance statistics and the GPU's name.
// Keeps nothing between samples.
class GPUCollector {
public:
    GPUCollector(Registry& registry, const Clock& clock);

    GPUMetrics sample();

private:
    static std::optional<double> extractDouble(const std::optional<PropertyNumber>& value);
    static std::optional<uint64_t> extractUInt64(const std::optional<PropertyNumber>& value);

    Registry& m_registry;
    const Clock& m_clock;
};
