/*
 * Checks that a repeating timer fires while its handle lives and stays silent for thirty intervals
 * after the handle is reset.
 */
#include "platform/QtTimerFactory.h"

#include <gtest/gtest.h>

#include <chrono>

#include "PrivateBus.h"

namespace {

using namespace std::chrono_literals;

TEST(QtTimerFactoryTest, RepeatsUntilItsHandleIsGone)
{
    QtTimerFactory factory;
    int fired = 0;
    auto timer = factory.startRepeating(1ms, [&fired] { ++fired; });

    ASSERT_TRUE(waitUntil([&] { return fired >= 3; }));
    timer.reset();
    const int firedBefore = fired;

    EXPECT_FALSE(waitUntil([&] { return fired > firedBefore; }, 30ms));
}

} // namespace
