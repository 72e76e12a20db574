// A stand-in for a desktop's status-notifier watcher on a private session bus. "silent" owns the
// watcher's name and takes every call to the watcher without ever answering (a hung panel);
// "host" answers as a watcher with a registered host, and takes the items' registrations;
// "hostless" answers as a watcher whose host has gone (KDE's while its panel is down). On
// SIGUSR1 a "host" watcher's host goes and a "hostless" one's comes, with the watcher's signal.
// Each answer to whether a host is registered is written to stderr.
//
// usage: mireval_fake_watcher silent|host|hostless
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

const char* const introspection = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>)";

class WatcherObject final : public QDBusVirtualObject {
public:
    WatcherObject(bool silent, bool hostRegistered)
        : host(hostRegistered)
        , m_silent(silent)
    {
    }

    QString introspect(const QString&) const override { return QString::fromLatin1(introspection); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (m_silent)
            return true; // taken, never answered
        const QList<QVariant> arguments = message.arguments();
        const QString member = message.member();
        if (member == QLatin1StringView("Introspect")) {
            connection.send(message.createReply(QString::fromLatin1(introspection)));
        } else if (member == QLatin1StringView("Get") && arguments.size() == 2
            && arguments[0].toString() == watcherInterface) {
            const QVariant value = property(arguments[1].toString());
            connection.send(value.isValid()
                    ? message.createReply(QVariant::fromValue(QDBusVariant(value)))
                    : message.createErrorReply(QDBusError::UnknownProperty, arguments[1].toString()));
            tellAnswered(arguments[1].toString());
        } else if (member == QLatin1StringView("GetAll")) {
            QVariantMap all;
            for (const char* name :
                {"RegisteredStatusNotifierItems", "IsStatusNotifierHostRegistered", "ProtocolVersion"})
                all.insert(QLatin1String(name), property(QLatin1String(name)));
            connection.send(message.createReply(all));
            tellAnswered(QStringLiteral("IsStatusNotifierHostRegistered"));
        } else if (member == QLatin1StringView("RegisterStatusNotifierItem") && arguments.size() == 1) {
            QString item = arguments[0].toString();
            if (!item.startsWith(u':'))
                item = message.service() + item;
            if (!m_items.contains(item))
                m_items.append(item);
            connection.send(message.createReply());
        } else if (member == QLatin1StringView("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
        } else {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
        }
        return true;
    }

    bool host;

private:
    // On stderr, so that a test can wait for the program to have been told whether a host is
    // there instead of pausing.
    void tellAnswered(const QString& name) const
    {
        if (name == QLatin1StringView("IsStatusNotifierHostRegistered"))
            std::fprintf(stderr, "mireval_fake_watcher: answered host=%s\n", host ? "yes" : "no");
    }

    QVariant property(const QString& name) const
    {
        if (name == QLatin1StringView("IsStatusNotifierHostRegistered"))
            return host;
        if (name == QLatin1StringView("RegisteredStatusNotifierItems"))
            return m_items;
        if (name == QLatin1StringView("ProtocolVersion"))
            return 0;
        return {};
    }

    bool m_silent;
    QStringList m_items;
};

int signalPipe[2];

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode != QLatin1StringView("silent") && mode != QLatin1StringView("host")
        && mode != QLatin1StringView("hostless")) {
        std::fputs("usage: mireval_fake_watcher silent|host|hostless\n", stderr);
        return 2;
    }
    WatcherObject object(mode == QLatin1StringView("silent"), mode == QLatin1StringView("host"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(watcherPath, &object)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fputs("mireval_fake_watcher: cannot register on the session bus\n", stderr);
        return 1;
    }
    // SIGUSR1 turns the host round.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return 1;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        object.host = !object.host;
        bus.send(QDBusMessage::createSignal(watcherPath, watcherInterface,
            object.host ? QStringLiteral("StatusNotifierHostRegistered")
                        : QStringLiteral("StatusNotifierHostUnregistered")));
    });
    std::signal(SIGUSR1, onSignal);
    return QCoreApplication::exec();
}
