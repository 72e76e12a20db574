#include "platform/linux/LinuxBuses.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "platform/linux/DBusProbe.h"

namespace {

// The original addresses of the buses hidden at start.
std::string hiddenSession;
std::string hiddenSystem;

// An address every client refuses at once: no transport has this name.
constexpr const char* noBus = "disabled:";

// Asked again in the background with more patience than at start.
constexpr std::chrono::milliseconds laterDeadline {2000};
constexpr int retryIntervalMs = 5000;

} // namespace

void LinuxBuses::screenBeforeStart()
{
    const std::string session = DBusProbe::sessionBusAddress();
    const std::string system = DBusProbe::systemBusAddress();
    const auto deadline = std::chrono::milliseconds(startDeadlineMs);
    // Both at once, so the start waits one deadline at most.
    auto systemOutcome = std::async(std::launch::async, [&system, deadline] {
        return system.empty() ? DBusProbe::Outcome::unchecked : DBusProbe::probe(system, deadline);
    });
    const auto sessionOutcome
        = session.empty() ? DBusProbe::Outcome::unchecked : DBusProbe::probe(session, deadline);
    if (sessionOutcome == DBusProbe::Outcome::silent) {
        hiddenSession = session;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", noBus, 1);
    }
    if (systemOutcome.get() == DBusProbe::Outcome::silent) {
        hiddenSystem = system;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", noBus, 1);
    }
}

LinuxBuses& LinuxBuses::instance()
{
    // Lives as long as the process: a late connection may be announced at any time.
    static LinuxBuses* const buses = new LinuxBuses;
    return *buses;
}

LinuxBuses::LinuxBuses()
{
    m_session.address = QString::fromStdString(hiddenSession);
    m_session.connectionName = QStringLiteral("mireval-session");
    m_system.address = QString::fromStdString(hiddenSystem);
    m_system.connectionName = QStringLiteral("mireval-system");
    if (m_session.address.isEmpty() && m_system.address.isEmpty())
        return;
    qWarning("mireval: a D-Bus bus accepts connections but does not answer; starting without it");
    m_retry = new QTimer(this);
    m_retry->setInterval(retryIntervalMs);
    connect(m_retry, &QTimer::timeout, this, &LinuxBuses::askAgain);
    m_retry->start();
}

QDBusConnection LinuxBuses::session() const
{
    return connection(m_session, QDBusConnection::sessionBus());
}

QDBusConnection LinuxBuses::system() const
{
    return connection(m_system, QDBusConnection::systemBus());
}

QDBusConnection LinuxBuses::connection(const Late& bus, QDBusConnection usual) const
{
    if (bus.address.isEmpty() || !bus.connected)
        return usual; // while hidden, the usual one is a connection that failed at once
    return QDBusConnection(bus.connectionName);
}

void LinuxBuses::askAgain()
{
    ask(m_session, &LinuxBuses::sessionConnected);
    ask(m_system, &LinuxBuses::systemConnected);
    if ((m_session.address.isEmpty() || m_session.connected)
        && (m_system.address.isEmpty() || m_system.connected))
        m_retry->stop();
}

void LinuxBuses::ask(Late& bus, void (LinuxBuses::*announce)())
{
    if (bus.address.isEmpty() || bus.connected || bus.asking)
        return;
    bus.asking = true;
    // On a thread of its own, never waited for: connecting may still hang if the bus falls
    // silent again between the two, and then only that thread does.
    std::thread([this, &bus, announce, address = bus.address, name = bus.connectionName] {
        bool connected = false;
        if (DBusProbe::probe(address.toStdString(), laterDeadline) == DBusProbe::Outcome::answers)
            connected = QDBusConnection::connectToBus(address, name).isConnected();
        if (!connected)
            QDBusConnection::disconnectFromBus(name); // so that the next try makes a new one
        QMetaObject::invokeMethod(
            this,
            [this, &bus, announce, connected] {
                bus.asking = false;
                if (!connected || bus.connected)
                    return;
                bus.connected = true;
                emit(this->*announce)();
            },
            Qt::QueuedConnection);
    }).detach();
}
