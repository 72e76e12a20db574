#include "platform/linux/LinuxGlobalInputMonitor.h"

#include <gtest/gtest.h>

namespace {

// The tests run without an X server; the end-to-end tests drive the real one.
TEST(LinuxGlobalInputMonitor, WithoutX11RefusesMonitorsAndSeesNoCompositor)
{
    LinuxGlobalInputMonitor monitor;
    EXPECT_EQ(monitor.installMouseDownMonitor([](Qt::MouseButton) {}), std::nullopt);
    EXPECT_FALSE(monitor.isCompositing());
    monitor.remove(1);
}

} // namespace
