#include "platform/linux/LinuxStatusNotifierTray.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <gtest/gtest.h>

#include <optional>

#include "PrivateBus.h"

namespace {

// A watcher as the hosts' panels run it: its host property, and the signals it sends when a host
// registers or goes. A silent one owns its name and takes every call without ever answering.
class FakeWatcher {
public:
    explicit FakeWatcher(PrivateBus& bus)
        : m_connection(bus.connect())
        , m_object([this](const QDBusMessage& call) { return answer(call); })
    {
        m_connection.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &m_object);
    }

    bool claimName() { return m_connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")); }
    bool releaseName()
    {
        return m_connection.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }

    void setHost(bool registered)
    {
        host = registered;
        m_connection.send(QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.kde.StatusNotifierWatcher"),
            registered ? QStringLiteral("StatusNotifierHostRegistered")
                       : QStringLiteral("StatusNotifierHostUnregistered")));
    }

    bool host = false;
    bool silent = false;

private:
    std::optional<QDBusMessage> answer(const QDBusMessage& call)
    {
        if (silent)
            return std::nullopt;
        const QList<QVariant> a = call.arguments();
        if (call.member() == QLatin1StringView("Get") && a.size() == 2
            && a.at(0).toString() == QLatin1StringView("org.kde.StatusNotifierWatcher")
            && a.at(1).toString() == QLatin1StringView("IsStatusNotifierHostRegistered"))
            return call.createReply(QVariant::fromValue(QDBusVariant(host)));
        return call.createErrorReply(QDBusError::UnknownMethod, call.member());
    }

    QDBusConnection m_connection;
    ScriptedObject m_object;
};

using Watcher = StatusNotifierTray::Watcher;

// The watcher is known at once; its host is followed as it registers and goes, and so is the
// watcher itself, leaving and coming back.
TEST(LinuxStatusNotifierTray, FollowsTheWatcherAndItsHost)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeWatcher watcher(bus);
    watcher.host = true;
    ASSERT_TRUE(watcher.claimName());

    LinuxStatusNotifierTray tray(bus.connect());
    int changes = 0;
    QObject::connect(&tray, &StatusNotifierTray::changed, [&] { ++changes; });
    EXPECT_EQ(tray.watcher(), Watcher::unknown) << "asked in the background, never waited for";
    ASSERT_TRUE(waitUntil([&] { return tray.hasHost(); }));
    EXPECT_TRUE(tray.hasWatcher());
    EXPECT_FALSE(tray.placesNewestLeftmost());

    watcher.host = false;
    watcher.setHost(false);
    ASSERT_TRUE(waitUntil([&] { return !tray.hasHost(); }));
    watcher.host = true;
    watcher.setHost(true);
    ASSERT_TRUE(waitUntil([&] { return tray.hasHost(); }));

    ASSERT_TRUE(watcher.releaseName());
    ASSERT_TRUE(waitUntil([&] { return tray.watcher() == Watcher::absent; }));
    EXPECT_FALSE(tray.hasHost());
    ASSERT_TRUE(watcher.claimName());
    ASSERT_TRUE(waitUntil([&] { return tray.hasHost(); }));
    EXPECT_GE(changes, 4);
}

// KDE's watcher (in kded5) still says a host is registered after the panel that ran it has gone,
// without a word: once a host's own name has been seen on the bus, a host is there only while
// one is.
TEST(LinuxStatusNotifierTray, AHostIsThereWhileItsNameIs)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeWatcher watcher(bus);
    watcher.host = true;
    ASSERT_TRUE(watcher.claimName());
    QDBusConnection panel = bus.connect();
    ASSERT_TRUE(panel.registerService(QStringLiteral("org.kde.StatusNotifierHost-4242")));

    LinuxStatusNotifierTray tray(bus.connect());
    ASSERT_TRUE(waitUntil([&] { return tray.hasHost(); }));
    ASSERT_TRUE(panel.unregisterService(QStringLiteral("org.kde.StatusNotifierHost-4242")));
    ASSERT_TRUE(waitUntil([&] { return !tray.hasHost(); }));
    EXPECT_EQ(tray.watcher(), Watcher::answers);
    // The panel started again, under a name of its own.
    ASSERT_TRUE(panel.registerService(QStringLiteral("org.kde.StatusNotifierHost-4343")));
    ASSERT_TRUE(waitUntil([&] { return tray.hasHost(); }));
}

// A watcher that owns its name and never answers is told apart from one that answers, without
// waiting for it; it is asked again, and taken up once it answers.
TEST(LinuxStatusNotifierTray, ASilentWatcherIsToldApartAndAskedAgain)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeWatcher watcher(bus);
    watcher.silent = true;
    watcher.host = true;
    ASSERT_TRUE(watcher.claimName());

    LinuxStatusNotifierTray tray(bus.connect());
    ASSERT_TRUE(waitUntil([&] { return tray.watcher() == Watcher::silent; }));
    EXPECT_FALSE(tray.hasHost());
    EXPECT_FALSE(tray.hasWatcher());

    // Its host signals are heard as soon as it speaks again.
    watcher.silent = false;
    watcher.setHost(true);
    ASSERT_TRUE(waitUntil([&] { return tray.hasHost(); }));
    EXPECT_EQ(tray.watcher(), Watcher::answers);

    // Silent once more, and then awake without a word: the next question finds it.
    watcher.silent = true;
    watcher.setHost(true);
    ASSERT_TRUE(waitUntil([&] { return tray.watcher() == Watcher::silent; }));
    watcher.silent = false;
    ASSERT_TRUE(waitUntil([&] { return tray.hasHost(); }, std::chrono::seconds(20)));
}

// Which hosts put a program's newest icon leftmost, and which show the largest image scaled, by the
// program that runs the watcher.
TEST(LinuxStatusNotifierTray, HostsThatPlaceTheNewestIconLeftmost)
{
    const struct {
        const char* program;
        bool newestLeftmost;
        bool scalesLargest = false;
    } cases[] = {{"panel-2-systray", true}, {"panel-14-systray", true}, {"gnome-shell", true},
        {"lxqt-panel", false}, {"kded5", false}, {"plasmashell", false}, {"gnome-shell-x", false},
        {"panel--systray", false}, {"xpanel-2-systray", false}, {"", false}, {"waybar", false, true},
        {"waybar-x", false}, {"swaybar", false}};
    for (const auto& c : cases) {
        const QString program = QString::fromLatin1(c.program);
        EXPECT_EQ(LinuxStatusNotifierTray::placesNewestLeftmost(program), c.newestLeftmost) << c.program;
        EXPECT_EQ(LinuxStatusNotifierTray::scalesLargestIcon(program), c.scalesLargest) << c.program;
    }
}

// Without a bus there is no watcher, and so no host.
TEST(LinuxStatusNotifierTray, NoBusNoWatcher)
{
    const LinuxStatusNotifierTray tray(QDBusConnection(QStringLiteral("mireval-no-bus")));
    EXPECT_EQ(tray.watcher(), Watcher::absent);
    EXPECT_FALSE(tray.hasHost());
}

} // namespace
