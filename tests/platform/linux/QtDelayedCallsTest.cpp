/*
 * Checks that a delayed call runs a single time, and not at all once its context object is
 * destroyed.
 */
#include "platform/QtDelayedCalls.h"

#include <QObject>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "PrivateBus.h"

namespace {

using namespace std::chrono_literals;

TEST(QtDelayedCallsTest, RunsOnceUnlessItsContextIsGone)
{
    QtDelayedCalls calls;
    QObject kept;
    auto gone = std::make_unique<QObject>();
    int keptRuns = 0;
    int goneRuns = 0;

    // Due before the other call, so its chance has passed by the time keptRuns is 1.
    calls.callAfter(5ms, gone.get(), [&goneRuns] { ++goneRuns; });
    calls.callAfter(10ms, &kept, [&keptRuns] { ++keptRuns; });
    gone.reset();

    ASSERT_TRUE(waitUntil([&] { return keptRuns == 1; }));
    EXPECT_FALSE(waitUntil([&] { return keptRuns > 1; }, 30ms));
    EXPECT_EQ(goneRuns, 0);
}

} // namespace
