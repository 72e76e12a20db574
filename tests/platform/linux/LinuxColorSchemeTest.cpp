/*
 * Checks how the desktop's colour preference is taken from the settings portal. The first test
 * feeds values straight into the conversion; the others run a fake portal on a private bus, or no
 * bus at all. With a portal, the preference starts as none, is filled in when the Read reply
 * arrives, and then follows SettingChanged signals. The fake registers its object and claims its
 * name in separate steps, so a test can let the portal appear after the reader.
 */
#include "platform/linux/LinuxColorScheme.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <gtest/gtest.h>

#include "PrivateBus.h"

namespace {

using Preference = DesktopColorScheme::Preference;

TEST(LinuxColorSchemeValue, PortalValues)
{
    // Wraps a value the way D-Bus carries a variant inside a variant; applying it twice gives the
    // shape of a Read reply.
    const auto nested = [](const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); };
    struct Case {
        const char* name;
        QVariant value;
        Preference expected;
    };
    // Only the numbers 1 and 2 carry a preference, signed or not and at either depth of wrapping.
    // The text "1" gives none, although a QVariant could convert it to a number.
    const Case cases[] = {
        {"dark", QVariant::fromValue(1u), Preference::dark},
        {"light", QVariant::fromValue(2u), Preference::light},
        {"no preference", QVariant::fromValue(0u), Preference::none},
        {"unknown number", QVariant::fromValue(7u), Preference::none},
        {"signed dark", QVariant::fromValue(1), Preference::dark},
        {"text", QVariant(QStringLiteral("1")), Preference::none},
        {"nothing", QVariant(), Preference::none},
        {"wrapped once", nested(QVariant::fromValue(2u)), Preference::light},
        {"wrapped twice", nested(nested(QVariant::fromValue(1u))), Preference::dark},
        {"wrapped text", nested(QVariant(QStringLiteral("dark"))), Preference::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinuxColorScheme::fromPortalValue(c.value), c.expected) << c.name;
}

// The settings portal: answers Read of the colour scheme (a variant in a variant, as the
// portal's Read does) and sends the change signal.
class FakePortal {
public:
    // Registers the object but not the service name; until claimName() succeeds, clients that
    // address the portal by name do not find it.
    FakePortal(PrivateBus& bus, uint scheme)
        : colorScheme(scheme)
        , m_connection(bus.connect())
        , m_object([this](const QDBusMessage& call) { return answer(call); })
    {
        m_connection.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &m_object);
    }

    bool claimName()
    {
        return m_connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    void change(uint scheme, const QString& group = QStringLiteral("org.freedesktop.appearance"))
    {
        // Stored before the signal goes out, so a Read that the signal provokes already gets the
        // new value.
        colorScheme = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        // The signal wraps the value once, while the reply to Read wraps it twice; the reader has
        // to cope with both.
        signal << group << QStringLiteral("color-scheme") << QVariant::fromValue(QDBusVariant(scheme));
        m_connection.send(signal);
    }

    uint colorScheme;
    int reads = 0;

private:
    QDBusMessage answer(const QDBusMessage& call)
    {
        const QList<QVariant> a = call.arguments();
        // The argument count is tested before at() is used, which must not be called beyond the
        // end of the list.
        if (call.interface() == QLatin1StringView("org.freedesktop.portal.Settings")
            && call.member() == QLatin1StringView("Read") && a.size() == 2
            && a.at(0).toString() == QLatin1StringView("org.freedesktop.appearance")
            && a.at(1).toString() == QLatin1StringView("color-scheme")) {
            ++reads;
            return call.createReply(
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)))));
        }
        return call.createErrorReply(QDBusError::UnknownMethod, call.member());
    }

    QDBusConnection m_connection;
    ScriptedObject m_object;
};

TEST(LinuxColorScheme, ReadsThePortalAndFollowsItsChanges)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakePortal portal(bus, 2);
    ASSERT_TRUE(portal.claimName());

    LinuxColorScheme scheme(bus.connect());
    int changes = 0;
    QObject::connect(&scheme, &DesktopColorScheme::preferenceChanged, [&] { ++changes; });
    EXPECT_EQ(scheme.preference(), Preference::none) << "nothing waits for the bus";
    ASSERT_TRUE(waitUntil([&] { return scheme.preference() == Preference::light; }));
    // Going from none to light is a single change; the counter runs on through the rest of the
    // test.
    EXPECT_EQ(changes, 1);

    portal.change(1);
    ASSERT_TRUE(waitUntil([&] { return scheme.preference() == Preference::dark; }));
    // Carries light for a foreign group and must be ignored. Signals from one connection arrive in
    // order, so once the next one has produced none, this one has been handled as well. Had it
    // been taken, the count would be 4: light, dark, light, none.
    portal.change(2, QStringLiteral("org.gnome.desktop.interface"));
    portal.change(0);
    ASSERT_TRUE(waitUntil([&] { return scheme.preference() == Preference::none; }));
    EXPECT_EQ(changes, 3);
}

TEST(LinuxColorScheme, APortalThatComesLaterIsRead)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakePortal portal(bus, 1);
    LinuxColorScheme scheme(bus.connect());
    // The condition never holds, so this lets the full 200 ms pass while nobody owns the portal's
    // name.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(scheme.preference(), Preference::none);
    ASSERT_TRUE(portal.claimName());
    ASSERT_TRUE(waitUntil([&] { return scheme.preference() == Preference::dark; }));
}

TEST(LinuxColorScheme, NoBusMeansNoPreference)
{
    // A QDBusConnection made from a name that was never connected is valid to hold but reports
    // itself as not connected.
    LinuxColorScheme scheme(QDBusConnection(QStringLiteral("not connected")));
    EXPECT_EQ(scheme.preference(), Preference::none);
}

} // namespace
