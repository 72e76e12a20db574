#include "platform/linux/FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    m_bus.whenConnected([this] {
        if (m_authorizationRequested)
            learnCapabilities();
    });
}

void FreedesktopNotifications::requestAuthorization()
{
    m_authorizationRequested = true;
    learnCapabilities();
}

void FreedesktopNotifications::post(const QString& identifier, const QString& title, const QString& body)
{
    Q_UNUSED(identifier)
    if (!m_bus.isConnected())
        return;
    learnCapabilities();

    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    const QString appId = QStringLiteral(MIREVAL_APP_ID);
    const QVariantMap hints {
        {QStringLiteral("desktop-entry"), appId},
        // The freedesktop sound theme's name for an ordinary notification sound.
        {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
    };
    notify << QStringLiteral("Mireval") << 0U << appId << title << bodyText(body) << QStringList() << hints
           << -1;
    // No answer is awaited: the notification's number is of no use here and failures are ignored.
    m_bus->send(notify);
}

void FreedesktopNotifications::learnCapabilities()
{
    if (m_askedCapabilities || !m_bus.isConnected())
        return;
    m_askedCapabilities = true;
    const QDBusMessage ask
        = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetCapabilities"));
    auto* call = new QDBusPendingCallWatcher(m_bus->asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QStringList> reply = *finished;
        if (reply.isValid())
            m_markup = reply.value().contains(QStringLiteral("body-markup")) ? Markup::supported
                                                                             : Markup::unsupported;
        finished->deleteLater();
    });
}

QString FreedesktopNotifications::bodyText(const QString& body) const
{
    // A server that reads markup would take a process name such as "a<b>" as tags; escaped, it
    // shows as written. A server known to show plain text gets the text itself.
    if (m_markup == Markup::unsupported)
        return body;
    QString escaped;
    escaped.reserve(body.size());
    for (const QChar c : body) {
        if (c == u'&')
            escaped += QLatin1StringView("&amp;");
        else if (c == u'<')
            escaped += QLatin1StringView("&lt;");
        else if (c == u'>')
            escaped += QLatin1StringView("&gt;");
        else
            escaped += c;
    }
    return escaped;
}
