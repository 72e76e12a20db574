/*
 * Feeds GPUCollector made-up accelerator services and compares the complete GPUMetrics record it
 * returns, so a stray value in a field that a case leaves out also fails the test. Services are
 * merged into one record: the values keep the largest reading and the name comes from the last
 * service with a usable model. One collector runs through the whole case table, so a value kept
 * from an earlier sample would show up in a later case.
 */
#include <gtest/gtest.h>

#include "FakeClock.h"
#include "FakeRegistry.h"
#include "collectors/GPUCollector.h"

namespace {

using Services = std::vector<std::optional<PropertyDictionary>>;

PropertyNumber n(int64_t v)
{
    return PropertyNumber::fromInt(v);
}

// Without statistics the key is left out entirely, which differs from an empty dictionary under
// that key.
PropertyDictionary accelerator(const char* model, std::optional<PropertyDictionary> statistics = std::nullopt)
{
    PropertyDictionary d;
    d.set(QStringLiteral("model"), model);
    if (statistics)
        d.set(QStringLiteral("PerformanceStatistics"), *statistics);
    return d;
}

// An empty dictionary to chain `set` calls on, so that each case lists just the keys it needs.
PropertyDictionary stats()
{
    return {};
}

class GPUCollectorTest : public ::testing::Test {
protected:
    GPUMetrics sampleOf(Services services)
    {
        registry.services["IOAccelerator"] = std::move(services);
        return collector.sample();
    }

    FakeRegistry registry;
    FakeClock clock;
    GPUCollector collector {registry, clock};
};

TEST_F(GPUCollectorTest, FailedMatchGivesTheEmptyRecord)
{
    // A failed match gives the empty record, whereas an empty list of services gives a record with
    // the clock's time and the generic name.
    registry.services["IOAccelerator"] = std::nullopt;
    EXPECT_EQ(collector.sample(), GPUMetrics::empty());
}

TEST_F(GPUCollectorTest, NoAcceleratorGivesTheGenericNameAndNoValues)
{
    const GPUMetrics expected {.timestamp = clock.date, .modelName = QStringLiteral("GPU")};
    EXPECT_EQ(sampleOf({}), expected);
}

// `name` is only the label printed on failure; the GPU's own name is in `expected`.
struct Case {
    const char* name;
    Services services;
    GPUMetrics expected;
};

TEST_F(GPUCollectorTest, CombinesTheAccelerators)
{
    // The clock never moves in this test, so one timestamp fits each expected record.
    const auto at = clock.date;
    // Absent and zero are different results. A utilisation of -3 becomes 0, but a negative memory
    // count stays absent, and an allocation of 0 is reported as 0. The memory case shows that name
    // and values are chosen separately: the 2^40 bytes come from "a", the name from "b", which is
    // listed last.
    const Case cases[] = {
        {"the larger utilisation of two",
            {accelerator("iGPU", stats().set(QStringLiteral("Device Utilization %"), n(30))),
                accelerator("dGPU", stats().set(QStringLiteral("Device Utilization %"), n(55)))},
            {.timestamp = at, .modelName = QStringLiteral("dGPU"), .deviceUtilization = 55.0}},
        {"a negative utilisation reads 0",
            {accelerator("iGPU", stats().set(QStringLiteral("Device Utilization %"), n(-3)))},
            {.timestamp = at, .modelName = QStringLiteral("iGPU"), .deviceUtilization = 0.0}},
        {"no upper clamp",
            {accelerator("iGPU",
                stats().set(QStringLiteral("Renderer Utilization %"), PropertyNumber::fromDouble(104.5)))},
            {.timestamp = at, .modelName = QStringLiteral("iGPU"), .rendererUtilization = 104.5}},
        {"a value of another type is absent",
            {accelerator("iGPU",
                stats()
                    .set(QStringLiteral("Device Utilization %"), "40")
                    .set(QStringLiteral("Tiler Utilization %"), true)
                    .set(QStringLiteral("In use system memory"), "1024"))},
            {.timestamp = at, .modelName = QStringLiteral("iGPU")}},
        {"an accelerator without statistics still names the GPU",
            {accelerator("first", stats().set(QStringLiteral("Tiler Utilization %"), n(12))),
                accelerator("second")},
            {.timestamp = at, .modelName = QStringLiteral("second"), .tilerUtilization = 12.0}},
        {"statistics that are not a dictionary add nothing",
            {accelerator("iGPU").set(QStringLiteral("PerformanceStatistics"), n(5))},
            {.timestamp = at, .modelName = QStringLiteral("iGPU")}},
        {"an empty or missing model keeps the earlier name",
            {accelerator("named"), accelerator(""), PropertyDictionary().set(QStringLiteral("model"), n(3)),
                std::nullopt},
            {.timestamp = at, .modelName = QStringLiteral("named")}},
        {"memory: the largest, unsigned",
            {accelerator("a",
                 stats()
                     .set(QStringLiteral("In use system memory"), PropertyNumber::fromUInt(1ULL << 40))
                     .set(QStringLiteral("Alloc system memory"), n(0))),
                accelerator("b",
                    stats().set(
                        QStringLiteral("In use system memory"), PropertyNumber::fromUInt(1ULL << 30)))},
            {.timestamp = at,
                .modelName = QStringLiteral("b"),
                .inUseMemoryBytes = 1ULL << 40,
                .allocatedMemoryBytes = 0}},
        // A negative byte count is no count: its bit pattern would read as exabytes.
        {"negative memory is absent",
            {accelerator("a", stats().set(QStringLiteral("In use system memory"), n(-4096)))},
            {.timestamp = at, .modelName = QStringLiteral("a")}},
    };
    for (const Case& c : cases) {
        // Adds the case's label to a failure message; it lasts until the end of this pass of the
        // loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sampleOf(c.services), c.expected);
    }
}

} // namespace
