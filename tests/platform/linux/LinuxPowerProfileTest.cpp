/*
 * Checks that LinuxPowerProfile reports low-power mode when the power profile on D-Bus is
 * power-saver. A fake daemon sits on a private bus, and each parameterised test runs once for each
 * of two service names. In the usual flow the daemon claims its name, the profile object reads
 * ActiveProfile in the background, and later changes arrive as PropertiesChanged signals. Since
 * nothing blocks, the tests wait for the reported mode or for the daemon's count of reads. The
 * last test has no bus at all.
 */
#include "platform/linux/LinuxPowerProfile.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PrivateBus.h"

namespace {

// power-profiles-daemon under one of its two names: answers Get of ActiveProfile and
// announces changes as the real one does.
class FakeProfileDaemon {
public:
    // The object is registered before claimName is called, so a client that sees the name appear
    // can call it at once. The callback captures this, so a daemon must stay at one address; the
    // fixture hands it out in a unique_ptr.
    FakeProfileDaemon(PrivateBus& bus, QString name, QString path, QString profile)
        : activeProfile(std::move(profile))
        , m_name(std::move(name))
        , m_path(std::move(path))
        , m_connection(bus.connect())
        , m_object([this](const QDBusMessage& call) { return answer(call); })
    {
        m_connection.registerVirtualObject(m_path, &m_object);
    }

    bool claimName() { return m_connection.registerService(m_name); }

    // Changes the profile and sends the change, with the value or only as invalidated.
    void change(const QString& profile, bool withValue = true)
    {
        // Set before the signal goes out, so that a Get prompted by the invalidated form already
        // finds the new value.
        activeProfile = profile;
        QDBusMessage signal = QDBusMessage::createSignal(
            m_path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        const QVariantMap changed
            = withValue ? QVariantMap {{QStringLiteral("ActiveProfile"), profile}} : QVariantMap {};
        const QStringList invalidated
            = withValue ? QStringList {} : QStringList {QStringLiteral("ActiveProfile")};
        // PropertiesChanged carries the interface, the changed values and the invalidated names in
        // this order. The service name serves as the interface name too, here and in answer.
        signal << m_name << changed << invalidated;
        m_connection.send(signal);
    }

    QString activeProfile;
    // Tells a value taken from a signal from one that was read again.
    int reads = 0;

private:
    QDBusMessage answer(const QDBusMessage& call)
    {
        const QList<QVariant> a = call.arguments();
        if (call.interface() == QLatin1StringView("org.freedesktop.DBus.Properties")
            && call.member() == QLatin1StringView("Get") && a.size() == 2 && a.at(0).toString() == m_name
            && a.at(1).toString() == QLatin1StringView("ActiveProfile")) {
            ++reads;
            // Get returns a variant, so the string has to be wrapped in a QDBusVariant.
            return call.createReply(QVariant::fromValue(QDBusVariant(activeProfile)));
        }
        return call.createErrorReply(QDBusError::UnknownMethod, call.member());
    }

    QString m_name;
    QString m_path;
    QDBusConnection m_connection;
    ScriptedObject m_object;
};

struct DaemonName {
    const char* label;
    const char* name;
    const char* path;
};

class LinuxPowerProfileTest : public ::testing::TestWithParam<DaemonName> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running.
        if (!bus.isRunning())
            GTEST_FAIL() << "dbus-daemon did not start";
    }

    std::unique_ptr<FakeProfileDaemon> daemon(const QString& profile)
    {
        return std::make_unique<FakeProfileDaemon>(
            bus, QString::fromLatin1(GetParam().name), QString::fromLatin1(GetParam().path), profile);
    }

    PrivateBus bus;
};

TEST_P(LinuxPowerProfileTest, ReadsTheProfileOnceAtStart)
{
    auto ppd = daemon(QStringLiteral("power-saver"));
    ASSERT_TRUE(ppd->claimName());

    LinuxPowerProfile profile(bus.connect());

    EXPECT_FALSE(profile.isLowPowerModeEnabled()); // nothing waits for the bus
    ASSERT_TRUE(waitUntil([&] { return profile.isLowPowerModeEnabled(); }));
    EXPECT_EQ(ppd->reads, 1);
}

TEST_P(LinuxPowerProfileTest, FollowsTheChangeSignal)
{
    auto ppd = daemon(QStringLiteral("balanced"));
    ASSERT_TRUE(ppd->claimName());
    LinuxPowerProfile profile(bus.connect());
    // balanced reads as off, the same as no answer yet, so the count is the sign that the first
    // read has reached the daemon. Changing earlier could let that read fetch the new value, and
    // the signal would go untested.
    ASSERT_TRUE(waitUntil([&] { return ppd->reads == 1; }));

    ppd->change(QStringLiteral("power-saver"));
    ASSERT_TRUE(waitUntil([&] { return profile.isLowPowerModeEnabled(); }));
    ppd->change(QStringLiteral("performance"));
    ASSERT_TRUE(waitUntil([&] { return !profile.isLowPowerModeEnabled(); }));
    // Still one read: both values came with the signals.
    EXPECT_EQ(ppd->reads, 1);
}

TEST_P(LinuxPowerProfileTest, RereadsAnInvalidatedProfile)
{
    auto ppd = daemon(QStringLiteral("balanced"));
    ASSERT_TRUE(ppd->claimName());
    LinuxPowerProfile profile(bus.connect());
    ASSERT_TRUE(waitUntil([&] { return ppd->reads == 1; }));

    ppd->change(QStringLiteral("power-saver"), false);

    ASSERT_TRUE(waitUntil([&] { return profile.isLowPowerModeEnabled(); }));
    EXPECT_EQ(ppd->reads, 2);
}

TEST_P(LinuxPowerProfileTest, ReadsADaemonThatStartsLater)
{
    // Nobody owns the name yet, so a read at this point finds nothing; the object has to notice
    // the name being claimed later.
    LinuxPowerProfile profile(bus.connect());
    auto ppd = daemon(QStringLiteral("power-saver"));

    ASSERT_TRUE(ppd->claimName());

    ASSERT_TRUE(waitUntil([&] { return profile.isLowPowerModeEnabled(); }));
}

INSTANTIATE_TEST_SUITE_P(BothNames, LinuxPowerProfileTest,
    ::testing::Values(DaemonName {"Current", "org.freedesktop.UPower.PowerProfiles",
                          "/org/freedesktop/UPower/PowerProfiles"},
        DaemonName {"Former", "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"}),
    [](const ::testing::TestParamInfo<DaemonName>& param) { return std::string(param.param.label); });

TEST(LinuxPowerProfileWithoutBus, ReadsOff)
{
    const QString name = QStringLiteral("no-system-bus-profile");
    {
        // The inner block destroys the profile object before its named connection is dropped
        // below.
        LinuxPowerProfile profile(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/mireval-bus"), name));
        EXPECT_FALSE(profile.isLowPowerModeEnabled());
    }
    QDBusConnection::disconnectFromBus(name);
}

} // namespace
