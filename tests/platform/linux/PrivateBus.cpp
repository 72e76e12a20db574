/*
 * Runs a dbus-daemon as a child process, with its config and socket in a temporary directory, and
 * hands out connections to it. The constructor writes the config, starts the daemon and reads the
 * address it prints; if a step before that fails, m_address stays empty and isRunning() is false.
 * The destructor drops the connections before it stops the daemon. waitUntil() stands apart: it
 * keeps the event loop turning until a condition holds.
 */
#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>
#include <QUuid>

namespace {

// A session-type bus that lets every client own and call anything, and activates nothing.
constexpr char config[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateBus::PrivateBus()
{
    if (!m_dir.isValid())
        return;
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QString::fromLatin1(config).arg(m_dir.path()).toUtf8());
    file.close();

    // With --nofork the daemon stays the process that QProcess started, so the destructor can end
    // it; --print-address writes the address to standard output.
    m_daemon.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + configPath, QStringLiteral("--print-address"),
            QStringLiteral("--nofork")});
    if (!m_daemon.waitForStarted(5000))
        return;
    QByteArray line;
    const QDeadlineTimer deadline(5000);
    // The line may come in pieces, so they are joined up to the line break; the waits share one
    // limit of five seconds.
    while (!line.contains('\n') && !deadline.hasExpired()) {
        if (m_daemon.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            line += m_daemon.readAllStandardOutput();
        else if (m_daemon.state() != QProcess::Running)
            break;
    }
    m_address = QString::fromUtf8(line).trimmed();
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

QDBusConnection PrivateBus::connect()
{
    // Qt keeps connections by name and would give back the existing one for a name in use.
    const QString name = QStringLiteral("private-bus-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_connections.push_back(name);
    return QDBusConnection::connectToBus(m_address, name);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    // Wakes the waiting event loop now and then, so the deadline is looked at without events.
    QTimer tick;
    tick.start(20);
    // The condition is asked before the deadline, so one that already holds succeeds even with a
    // limit of zero.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
