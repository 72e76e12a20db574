/*
 * Checks the notification sender against a fake server on a private D-Bus daemon. The server is
 * created first, then the sender on a connection of its own; post() leads to a Notify call, which
 * the fake decodes into a record and answers with an id. The capability list given to the fake
 * decides whether the body is expected escaped or as written. Calls and replies travel
 * asynchronously, so the tests poll with waitUntil before they look at the records. The last test
 * uses a connection that never opened.
 */
#include "platform/linux/FreedesktopNotifications.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <vector>

#include "PrivateBus.h"

namespace {

struct Notification {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

// A notification server on the private bus that keeps what it is sent.
class FakeNotificationServer {
public:
    // The lambda keeps its own copy of the capabilities, since calls are answered long after the
    // constructor has returned. It also captures this, so the server has to stay where it was
    // built.
    FakeNotificationServer(PrivateBus& bus, QStringList capabilities)
        : m_connection(bus.connect())
        , m_object([this, capabilities](const QDBusMessage& call) { return answer(call, capabilities); })
    {
        m_connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &m_object);
        // The name is claimed after the object is registered, so a client that sees the name can
        // already reach the object.
        m_connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    std::vector<Notification> received;
    int capabilityQueries = 0;

private:
    QDBusMessage answer(const QDBusMessage& call, const QStringList& capabilities)
    {
        if (call.interface() != QLatin1StringView("org.freedesktop.Notifications"))
            return call.createErrorReply(QDBusError::UnknownInterface, call.interface());
        if (call.member() == QLatin1StringView("GetCapabilities")) {
            ++capabilityQueries;
            return call.createReply(capabilities);
        }
        // The signature is checked before any argument is touched: it guarantees the eight
        // positions and types read below. A Notify with other types gets UnknownMethod and leaves
        // no record, so the waiting test fails.
        if (call.member() == QLatin1StringView("Notify")
            && call.signature() == QLatin1StringView("susssasa{sv}i")) {
            const QList<QVariant> a = call.arguments();
            QVariantMap hints;
            // QtDBus delivers the a{sv} map still marshalled, so it has to be streamed out; the
            // plain string list in position 5 arrives already converted.
            qvariant_cast<QDBusArgument>(a.at(6)) >> hints;
            received.push_back({a.at(0).toString(), a.at(1).toUInt(), a.at(2).toString(), a.at(3).toString(),
                a.at(4).toString(), a.at(5).toStringList(), hints, a.at(7).toInt()});
            // The id is the count after the push, so the first notification gets 1 and 0 is never
            // handed out.
            return call.createReply(QVariant::fromValue(static_cast<uint>(received.size())));
        }
        return call.createErrorReply(QDBusError::UnknownMethod, call.member());
    }

    QDBusConnection m_connection;
    ScriptedObject m_object;
};

class FreedesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, which would have no bus
        // to talk to.
        if (!bus.isRunning())
            GTEST_FAIL() << "dbus-daemon did not start";
    }

    // A fixture member outlives the locals of the test body, so server and sender are gone before
    // the bus is.
    PrivateBus bus;
};

TEST_F(FreedesktopNotificationsTest, NotifyCarriesTheTextsWithTheBodyEscapedForMarkup)
{
    FakeNotificationServer server(bus, {QStringLiteral("body"), QStringLiteral("body-markup")});
    FreedesktopNotifications notifications(bus.connect());

    notifications.post(QStringLiteral("highCPU-1800000000"), QStringLiteral("CPU 持续高负载 (97%)"),
        QStringLiteral("主要占用：a<b>&c (250%)"));

    // This has to be an ASSERT: front() on an empty vector is undefined.
    ASSERT_TRUE(waitUntil([&] { return server.received.size() == 1; }));
    const Notification& n = server.received.front();
    EXPECT_EQ(n.appName, QStringLiteral("Mireval"));
    // The string id given to post() does not turn into a replacement: a first post goes out as a
    // new notification.
    EXPECT_EQ(n.replacesId, 0U);
    EXPECT_EQ(n.appIcon, QStringLiteral("com.mireval.Mireval"));
    EXPECT_EQ(n.summary, QStringLiteral("CPU 持续高负载 (97%)"));
    EXPECT_EQ(n.body, QStringLiteral("主要占用：a&lt;b&gt;&amp;c (250%)"));
    EXPECT_TRUE(n.actions.isEmpty());
    EXPECT_EQ(
        n.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("com.mireval.Mireval"));
    EXPECT_EQ(n.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
    EXPECT_EQ(n.expireTimeout, -1);
}

TEST_F(FreedesktopNotificationsTest, AServerWithoutMarkupGetsTheBodyAsWritten)
{
    FakeNotificationServer server(bus, {QStringLiteral("body")});
    FreedesktopNotifications notifications(bus.connect());
    const QString body = QStringLiteral("当前高负载进程：a<b>&c");

    notifications.requestAuthorization();
    ASSERT_TRUE(waitUntil([&] { return server.capabilityQueries == 1; }));
    // The server's answer reaches the sender a moment after it was asked; until then bodies go
    // out escaped, as for most servers.
    ASSERT_TRUE(waitUntil([&] {
        // Taken anew in each round, because earlier rounds may have added escaped notifications;
        // waiting for exactly one more makes back() this round's.
        const std::size_t before = server.received.size();
        notifications.post(QStringLiteral("id"), QStringLiteral("title"), body);
        return waitUntil([&] { return server.received.size() == before + 1; })
            && server.received.back().body == body;
    }));
    // However many rounds the loop took, the capabilities were asked for once.
    EXPECT_EQ(server.capabilityQueries, 1);
}

TEST_F(FreedesktopNotificationsTest, WithoutABusNothingIsSentAndNothingFails)
{
    const QString name = QStringLiteral("no-bus");
    {
        FreedesktopNotifications notifications(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/mireval-bus"), name));
        notifications.requestAuthorization();
        notifications.post(QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("body"));
    }
    // The inner scope has already destroyed the sender; only then is the named connection dropped
    // from Qt's table.
    QDBusConnection::disconnectFromBus(name);
}

} // namespace
