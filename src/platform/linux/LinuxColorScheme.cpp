/*
 * Keeps one cached preference in step with the desktop's settings portal. Once the bus is
 * connected, subscribe() sets up the change signal and the service watcher and then starts a first
 * read. Read replies and change signals both go through fromPortalValue() into apply(), which
 * alone writes the cached value and announces a change.
 */
#include "platform/linux/LinuxColorScheme.h"

#include "platform/linux/DBusNameOwner.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal's older Read method wraps the value in a second variant; ReadOne does not.
QVariant unwrapped(QVariant value)
{
    // The limit of four bounds the work on a deeply nested value; one still wrapped after that
    // fails the type check in fromPortalValue() and counts as none.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

LinuxColorScheme::LinuxColorScheme(QDBusConnection bus, QObject* parent)
    : DesktopColorScheme(parent)
    , m_bus(std::move(bus))
{
    m_bus.whenConnected([this] { subscribe(); });
}

void LinuxColorScheme::subscribe()
{
    // Created before the signal is connected, because onSettingChanged() uses it without a null
    // check.
    m_portal = new DBusNameOwner(m_bus.connection(), portalService, this);
    m_bus->connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QDBusMessage)));
    m_watcher = new QDBusServiceWatcher(
        portalService, m_bus.connection(), QDBusServiceWatcher::WatchForRegistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &LinuxColorScheme::read);
    // Asked only after the signal is connected, so that a change made around the time of the read
    // is not missed.
    read();
}

LinuxColorScheme::Preference LinuxColorScheme::fromPortalValue(const QVariant& value)
{
    const QVariant plain = unwrapped(value);
    // Only real integers count: a string "1" would otherwise pass through toInt() and be taken for
    // dark.
    if (plain.metaType() != QMetaType::fromType<uint>() && plain.metaType() != QMetaType::fromType<int>())
        return Preference::none;
    switch (plain.toInt()) {
    case 1:
        return Preference::dark;
    case 2:
        return Preference::light;
    default:
        return Preference::none;
    }
}

void LinuxColorScheme::onSettingChanged(const QDBusMessage& message)
{
    m_portal->deliver(message, [this](const QDBusMessage& signal) {
        const QList<QVariant> arguments = signal.arguments();
        if (arguments.size() == 3 && arguments[0].toString() == appearanceGroup
            && arguments[1].toString() == colorSchemeKey)
            apply(fromPortalValue(arguments[2]));
    });
}

void LinuxColorScheme::read()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << appearanceGroup << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        // An error reply, as when no portal runs, leaves the preference as it was.
        if (reply.isValid())
            apply(fromPortalValue(QVariant::fromValue(reply.value())));
        finished->deleteLater();
    });
}

void LinuxColorScheme::apply(Preference preference)
{
    // A read and a signal may report the same value; listeners hear of it once.
    if (preference == m_preference)
        return;
    m_preference = preference;
    emit preferenceChanged();
}
