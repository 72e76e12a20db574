/*
 * Merges the statistics of the matched accelerators into a single reading. For each statistic
 * sample() keeps the largest value found, while the name comes from the last accelerator that has
 * a non-empty one. The two extract helpers pass a missing number on as absent, so a statistic that
 * no accelerator reports is not mistaken for zero.
 */
#include "collectors/GPUCollector.h"

#include <algorithm>
#include <cmath>

#include "platform/PlatformNames.h"

GPUCollector::GPUCollector(Registry& registry, const Clock& clock)
    : m_registry(registry)
    , m_clock(clock)
{
}

std::optional<double> GPUCollector::extractDouble(const std::optional<PropertyNumber>& value)
{
    if (!value)
        return std::nullopt;
    return value->doubleValue();
}

// The negated comparison also turns down NaN, which a plain test for less than zero would let
// through.
std::optional<uint64_t> GPUCollector::extractUInt64(const std::optional<PropertyNumber>& value)
{
    // A negative count of bytes is no count at all (its bit pattern would read as exabytes).
    if (!value || !(value->doubleValue() >= 0))
        return std::nullopt;
    return value->uint64Value();
}

GPUMetrics GPUCollector::sample()
{
    // Only a failed lookup ends here. A lookup that finds no accelerators goes on and returns the
    // platform's name with a timestamp.
    const auto accelerators = m_registry.matchServices("IOAccelerator");
    if (!accelerators)
        return GPUMetrics::empty();

    GPUMetrics metrics;
    metrics.modelName = PlatformNames::gpu();
    // The comparison starts from 0, so a negative value is raised to 0. Readings of 40 and then 25
    // leave 40.
    const auto raiseTo = [](std::optional<double>& field, std::optional<double> value) {
        if (value)
            field = std::max(field.value_or(0), *value);
    };
    const auto largest = [](std::optional<uint64_t>& field, std::optional<uint64_t> value) {
        if (value)
            field = field ? std::max(*field, *value) : *value;
    };

    for (const auto& properties : *accelerators) {
        if (!properties)
            continue;
        // Read before the statistics, so an accelerator without statistics can still supply the
        // name.
        if (const auto model = properties->string(QStringLiteral("model")); model && !model->isEmpty())
            metrics.modelName = *model;
        const auto statistics = properties->dictionary(QStringLiteral("PerformanceStatistics"));
        if (!statistics)
            continue;
        raiseTo(metrics.deviceUtilization,
            extractDouble(statistics->number(QStringLiteral("Device Utilization %"))));
        raiseTo(metrics.rendererUtilization,
            extractDouble(statistics->number(QStringLiteral("Renderer Utilization %"))));
        raiseTo(metrics.tilerUtilization,
            extractDouble(statistics->number(QStringLiteral("Tiler Utilization %"))));
        largest(metrics.inUseMemoryBytes,
            extractUInt64(statistics->number(QStringLiteral("In use system memory"))));
        largest(metrics.allocatedMemoryBytes,
            extractUInt64(statistics->number(QStringLiteral("Alloc system memory"))));
    }
    metrics.timestamp = m_clock.now();
    return metrics;
}
