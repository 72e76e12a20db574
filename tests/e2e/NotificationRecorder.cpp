// A notification server on a private session bus that writes down every Notify call, one line
// each ("Notify <app name> | <summary> | <body>"), on standard output.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include <cstdio>

namespace {

class NotificationsObject final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Matched by member name alone. The single capability "body" tells clients that body text
        // is supported.
        if (message.member() == QLatin1StringView("GetCapabilities")) {
            connection.send(message.createReply(QStringList {QStringLiteral("body")}));
            return true;
        }
        // A Notify call carries eight arguments; the check also keeps the indexes below in range.
        // Other calls get Qt's error reply.
        if (message.member() != QLatin1StringView("Notify") || message.arguments().size() != 8)
            return false;
        // Of the eight, 0 is the application name, 3 the summary and 4 the body.
        const QList<QVariant> a = message.arguments();
        const QString line = QStringLiteral("Notify ") + a.at(0).toString() + QStringLiteral(" | ")
            + a.at(3).toString() + QStringLiteral(" | ") + a.at(4).toString() + u'\n';
        std::fputs(line.toUtf8().constData(), stdout);
        // Standard output is fully buffered when it is a pipe, so without the flush a reader would
        // not see the line until the buffer filled or the program ended.
        std::fflush(stdout);
        // Incremented before use, so the first id is 1; the protocol does not allow 0. The
        // replaced id in argument 1 is not read, so a replacement gets a new number too.
        connection.send(message.createReply(QVariant::fromValue(++m_count)));
        return true;
    }

private:
    uint m_count = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NotificationsObject object;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &object)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fputs("mireval-notification-recorder: cannot register on the session bus\n", stderr);
        return 1;
    }
    return QCoreApplication::exec();
}
