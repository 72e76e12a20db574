#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Keeps the program to one running copy per user: the first copy owns the well-known name
// (the application id) on the session bus and holds a lock file in the runtime folder, which
// also guards where there is no bus. A later copy tells the running one, over the bus, that it
// was started again, and ends. Every bus call waits a short, fixed time at most.
// Main thread, after the application object.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // The bus's answer is awaited this long at most.
    static constexpr int busTimeoutMs = 250;

    // `lockFile` is the lock's path; an empty path takes the bus name alone.
    SingleInstance(QDBusConnection bus, QString lockFile, QObject* parent = nullptr);
    ~SingleInstance() override;

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this is the only copy (the name and the lock are now held); false when another
    // copy runs, which has then been told.
    bool acquire();

    // Whether this copy holds the name or the lock, so that no other copy can be at work: false
    // where neither could be had (no bus and no runtime folder) and nobody can tell.
    bool isExclusive() const { return m_ownsName || m_lockFd >= 0; }

    // The lock file in the user's runtime folder.
    static QString defaultLockFile();

signals:
    // Another copy was started and ended; emitted on the running one.
    void anotherInstanceStarted();

private:
    enum class NameClaim { owned, taken, unknown };

    NameClaim claimName();
    bool lockFile();
    void tellRunningInstance();

    QDBusConnection m_bus;
    QString m_lockFile;
    int m_lockFd = -1;
    bool m_ownsName = false;
};
