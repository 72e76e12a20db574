// A stand-in for the desktop's settings portal on a private session bus: answers the colour
// scheme given on the command line (0 none, 1 dark, 2 light) and nothing else.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <cstdio>

namespace {

class SettingsObject final : public QDBusVirtualObject {
public:
    explicit SettingsObject(uint colorScheme)
        : m_colorScheme(colorScheme)
    {
    }

    QString introspect(const QString&) const override { return {}; }

    // Returning false leaves the call unhandled, and Qt then replies with its own error; returning
    // true means a reply, good or bad, has already been sent.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QList<QVariant> arguments = message.arguments();
        const bool read = message.member() == QLatin1StringView("Read");
        const bool readOne = message.member() == QLatin1StringView("ReadOne");
        // The interface has to match exactly, so a call that leaves its interface out is refused
        // as well.
        if (message.interface() != QLatin1StringView("org.freedesktop.portal.Settings")
            || (!read && !readOne))
            return false;
        // The size is tested first because the two index accesses after it need both arguments to
        // exist.
        if (arguments.size() != 2
            || arguments[0].toString() != QLatin1StringView("org.freedesktop.appearance")
            || arguments[1].toString() != QLatin1StringView("color-scheme")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                QStringLiteral("Requested setting not found")));
            return true;
        }
        // The value stays a uint, so it travels as D-Bus type "u", the type the portal uses for
        // this setting.
        const QVariant value = QVariant::fromValue(m_colorScheme);
        // Read answers a variant inside a variant; ReadOne the plain one.
        const QVariant answer = read
            ? QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))
            : QVariant::fromValue(QDBusVariant(value));
        connection.send(message.createReply(answer));
        return true;
    }

private:
    uint m_colorScheme;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: mireval-fake-portal <0|1|2>\n", stderr);
        return 2;
    }
    // toUInt() gives 0 for text that is not a number, so such an argument acts as "0". The object
    // is declared after the application and lives until the event loop ends.
    SettingsObject object(QString::fromLocal8Bit(argv[1]).toUInt());
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes on the bus before the name is claimed, so a client that waits for the name
    // finds the object already answering.
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &object)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fputs("mireval-fake-portal: cannot register on the session bus\n", stderr);
        return 1;
    }
    return QCoreApplication::exec();
}
