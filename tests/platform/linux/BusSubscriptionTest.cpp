/*
 * Checks that creating the D-Bus backends does not block on a bus that falls silent after the
 * handshake. Each case starts a helper process listening on a socket in a temporary folder,
 * connects to it and times the backend's factory against a two-second limit.
 */
#include "platform/linux/DBusNameOwner.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/linux/FreedesktopNotifications.h"
#include "platform/linux/LinuxColorScheme.h"
#include "platform/linux/LinuxPowerProfile.h"
#include "platform/linux/LinuxSleepMonitor.h"
#include "platform/linux/LinuxStatusNotifierTray.h"

namespace {

using namespace std::chrono_literals;

// A bus that lets clients connect (it answers Hello) and then never answers again.
class BusAnsweringHelloOnly {
public:
    // Starting the process does not wait for its socket, so this polls up to 100 times 20 ms,
    // about two seconds. If the socket never appears, the test's isConnected assertion reports it.
    BusAnsweringHelloOnly()
        : m_socket(m_dir.filePath(QStringLiteral("bus")))
    {
        m_process.start(QStringLiteral(MIREVAL_SILENT_BUS), {QStringLiteral("hello"), m_socket});
        for (int i = 0; i < 100 && !QFileInfo(m_socket).exists(); ++i)
            QThread::msleep(20);
    }
    // Dropping the named connection lets the next case open a new one under the same fixed name.
    ~BusAnsweringHelloOnly()
    {
        QDBusConnection::disconnectFromBus(m_name);
        m_process.kill();
        m_process.waitForFinished();
    }
    BusAnsweringHelloOnly(const BusAnsweringHelloOnly&) = delete;
    BusAnsweringHelloOnly& operator=(const BusAnsweringHelloOnly&) = delete;

    QDBusConnection connect()
    {
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=") + m_socket, m_name);
    }

private:
    // Declared before m_socket, whose path is built from it, and destroyed last, after the
    // process.
    QTemporaryDir m_dir;
    QString m_socket;
    QString m_name = QStringLiteral("hello-only");
    QProcess m_process;
};

// A shared_ptr<void> still destroys the concrete type, so unrelated backend classes fit one
// factory signature.
struct SubscriberCase {
    const char* name;
    std::function<std::shared_ptr<void>(QDBusConnection)> make;
};

class SubscribingTest : public testing::TestWithParam<SubscriberCase> { };

// Following a service's signals asks the bus nothing the program would wait for, so a bus that
// stops answering holds nothing up.
TEST_P(SubscribingTest, WaitsForNoAnswerOfTheBus)
{
    BusAnsweringHelloOnly bus;
    QDBusConnection connection = bus.connect();
    ASSERT_TRUE(connection.isConnected());

    const auto start = std::chrono::steady_clock::now();
    // Kept in a variable so that the backend's destruction falls outside the measured time and
    // before the connection and bus go away.
    const std::shared_ptr<void> backend = GetParam().make(connection);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

INSTANTIATE_TEST_SUITE_P(Backends, SubscribingTest,
    testing::Values(
        SubscriberCase {"SleepMonitor",
            [](QDBusConnection bus) { return std::make_shared<LinuxSleepMonitor>(std::move(bus)); }},
        SubscriberCase {"ColorScheme",
            [](QDBusConnection bus) { return std::make_shared<LinuxColorScheme>(std::move(bus)); }},
        SubscriberCase {"StatusNotifierTray",
            [](QDBusConnection bus) { return std::make_shared<LinuxStatusNotifierTray>(std::move(bus)); }},
        SubscriberCase {"PowerProfile",
            [](QDBusConnection bus) { return std::make_shared<LinuxPowerProfile>(std::move(bus)); }},
        SubscriberCase {"Notifications",
            [](QDBusConnection bus) {
                // Notifications must also get through an authorization request and a post without
                // waiting, so both run inside the timed factory.
                auto notifications = std::make_shared<FreedesktopNotifications>(std::move(bus));
                notifications->requestAuthorization();
                notifications->post(QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("body"));
                return notifications;
            }}),
    [](const testing::TestParamInfo<SubscriberCase>& p) { return std::string(p.param.name); });

} // namespace
