#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include "platform/DesktopColorScheme.h"
#include "platform/linux/LateBus.h"

class DBusNameOwner;
class QDBusServiceWatcher;

// The desktop's colour-scheme preference from the settings portal on the session bus
// ("color-scheme" of "org.freedesktop.appearance": 1 dark, 2 light, anything else none). It is
// read once, asynchronously, at creation and whenever the portal (re)appears, and then follows
// the portal's change signal; no question ever waits for the bus. Without a bus or a portal the
// preference is none.
class LinuxColorScheme final : public DesktopColorScheme {
    Q_OBJECT

public:
    explicit LinuxColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    Preference preference() const override { return m_preference; }

    // Takes up a bus that answered only after creation; nothing when one is in use already.
    void attach(QDBusConnection bus) { m_bus.attach(std::move(bus)); }

    // The preference a "color-scheme" value stands for.
    static Preference fromPortalValue(const QVariant& value);

private slots:
    void onSettingChanged(const QDBusMessage& message);

private:
    void subscribe();
    void read();
    void apply(Preference preference);

    LateBus m_bus;
    QDBusServiceWatcher* m_watcher = nullptr;
    DBusNameOwner* m_portal = nullptr;
    Preference m_preference = Preference::none;
};
