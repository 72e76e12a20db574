#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QTimer;

// The program's session and system buses, each used only once it is known to answer.
//
// The bus library waits without any limit for a bus that accepts a connection and never
// replies, and Qt's D-Bus layer (ours and Qt's own tray, theme and accessibility code) waits
// with it. So before the application object exists, each bus is asked within a short deadline;
// one that stays silent is hidden from the whole process (its address variable then names no
// bus, and every client fails at once, as without a bus) and asked again every few seconds in
// the background. When it answers, a connection of the program's own is made to it and announced,
// and the backends take it up. A bus that answers, or that was never asked, is Qt's usual one.
class LinuxBuses final : public QObject {
    Q_OBJECT

public:
    // How long the start waits for a bus's answer.
    static constexpr int startDeadlineMs = 250;

    // Once, first thing in main, before any thread or the application object exists.
    static void screenBeforeStart();

    // The one instance; main thread, after the application object.
    static LinuxBuses& instance();

    // The bus now, not connected while it is silent.
    QDBusConnection session() const;
    QDBusConnection system() const;

signals:
    // A bus that was silent at start has answered; session() or system() now give it.
    void sessionConnected();
    void systemConnected();

private:
    struct Late {
        QString address; // the original address; empty when the bus was not hidden
        QString connectionName;
        bool connected = false;
        bool asking = false;
    };

    LinuxBuses();
    void askAgain();
    void ask(Late& bus, void (LinuxBuses::*announce)());
    QDBusConnection connection(const Late& bus, QDBusConnection usual) const;

    Late m_session;
    Late m_system;
    QTimer* m_retry = nullptr;
};
