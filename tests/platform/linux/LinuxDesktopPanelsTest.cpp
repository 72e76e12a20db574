#include "platform/linux/LinuxDesktopPanels.h"

#include <gtest/gtest.h>

namespace {

// The tests run without an X server; the end-to-end runs under desktop panels click the icons a
// panel draws, which finds the panel through the dock list.
TEST(LinuxDesktopPanels, WithoutX11ThereAreNone)
{
    const LinuxDesktopPanels panels;
    EXPECT_TRUE(panels.otherDocks().empty());
    EXPECT_TRUE(panels.otherDocks().empty()) << "asked again";
}

} // namespace
