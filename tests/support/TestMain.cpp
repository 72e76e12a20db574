#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests that need an event loop (queued connections, timers) share one application object.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
