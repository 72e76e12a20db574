#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "platform/NotificationCenter.h"
#include "platform/linux/LateBus.h"

// Desktop notifications through org.freedesktop.Notifications on the session bus. Without a
// session bus (or a notification server) nothing is shown and nothing fails.
class FreedesktopNotifications final : public QObject, public NotificationCenter {
    Q_OBJECT

public:
    explicit FreedesktopNotifications(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Takes up a bus that answered only after creation; nothing when one is in use already.
    void attach(QDBusConnection bus) { m_bus.attach(std::move(bus)); }

    // Notification servers grant every client; there is nothing to ask. It learns what the
    // server can show, so that the first notification goes out in the right form.
    void requestAuthorization() override;

    // The protocol has no identifiers chosen by the sender, so `identifier` is not sent; every
    // notification is a new one.
    void post(const QString& identifier, const QString& title, const QString& body) override;

private:
    enum class Markup { unknown, supported, unsupported };

    void learnCapabilities();
    QString bodyText(const QString& body) const;

    LateBus m_bus;
    Markup m_markup = Markup::unknown;
    bool m_askedCapabilities = false;
    bool m_authorizationRequested = false;
};
