/*
 * Drives a LinuxSleepMonitor over a private bus on which the fixture plays the login service, and
 * checks which sleep and wake notices come out. Each fixture test builds its own monitor, hooks it
 * up through watch, sends PrepareForSleep from a chosen connection, then waits for the shared
 * events list to fill before comparing it. The last test does without the bus and counts notices
 * directly.
 */
#include "platform/linux/LinuxSleepMonitor.h"

#include <QDBusMessage>
#include <gtest/gtest.h>

#include <vector>

#include "PrivateBus.h"

namespace {

QDBusMessage prepareForSleep(bool start)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    signal << start;
    return signal;
}

class LinuxSleepMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_FAIL returns from SetUp, and a fatal failure here makes gtest skip the test body.
        if (!bus.isRunning())
            GTEST_FAIL() << "dbus-daemon did not start";
        logind = bus.connect();
        ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    }

    void watch(LinuxSleepMonitor& monitor)
    {
        // The lambdas write into the fixture, which is sound because each monitor is a local of
        // the test body and dies before it.
        QObject::connect(&monitor, &SleepMonitor::willSleep, [this] { events.emplace_back("sleep"); });
        QObject::connect(&monitor, &SleepMonitor::didWake, [this] { events.emplace_back("wake"); });
    }

    PrivateBus bus;
    // QDBusConnection has no default constructor, so this is a placeholder until SetUp assigns the
    // real connection.
    QDBusConnection logind {QString()};
    std::vector<std::string> events;
};

TEST_F(LinuxSleepMonitorTest, PrepareForSleepBecomesSleepAndWake)
{
    LinuxSleepMonitor monitor(bus.connect());
    watch(monitor);

    logind.send(prepareForSleep(true));
    logind.send(prepareForSleep(false));

    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string> {"sleep", "wake"}));
}

TEST_F(LinuxSleepMonitorTest, TheSameSignalFromAnotherSenderIsIgnored)
{
    LinuxSleepMonitor monitor(bus.connect());
    watch(monitor);
    QDBusConnection other = bus.connect();

    other.send(prepareForSleep(true));
    // A round trip through the bus puts the impostor's signal ahead of logind's.
    other.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetId")));
    logind.send(prepareForSleep(false));

    // Had the first signal been accepted, "sleep" would head the list and the comparison with
    // {"wake"} would fail.
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<std::string> {"wake"}));
}

TEST_F(LinuxSleepMonitorTest, ABusThatAnswersOnlyLaterIsTakenUp)
{
    const QString name = QStringLiteral("silent-at-start");
    {
        LinuxSleepMonitor monitor(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/mireval-bus"), name));
        watch(monitor);
        QDBusConnection late = bus.connect();
        monitor.attach(late);
        // A round trip on the monitor's connection puts its subscription ahead of the signal.
        late.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetId")));
        logind.send(prepareForSleep(true));
        ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
        EXPECT_EQ(events, (std::vector<std::string> {"sleep"}));
    }
    // Done after the inner scope, once the monitor is gone, because Qt keeps connections in a
    // process-wide table by name.
    QDBusConnection::disconnectFromBus(name);
}

TEST(LinuxSleepMonitorWithoutBus, NeverFires)
{
    const QString name = QStringLiteral("no-system-bus");
    {
        LinuxSleepMonitor monitor(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/mireval-bus"), name));
        int fired = 0;
        QObject::connect(&monitor, &SleepMonitor::willSleep, [&] { ++fired; });
        QObject::connect(&monitor, &SleepMonitor::didWake, [&] { ++fired; });
        // Passes only by running out the 50 ms: either notice would raise fired and end the wait
        // with true.
        EXPECT_FALSE(waitUntil([&] { return fired > 0; }, std::chrono::milliseconds(50)));
    }
    QDBusConnection::disconnectFromBus(name);
}

} // namespace
