#include "app/SingleInstance.h"

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString serviceName = QStringLiteral(MIREVAL_APP_ID);
const QString objectPath = QStringLiteral("/com/mireval/Mireval");
const QString interfaceName = QStringLiteral(MIREVAL_APP_ID);
const QString startedMethod = QStringLiteral("AnotherInstanceStarted");

// RequestName: fail at once instead of queueing behind the owner.
constexpr uint doNotQueue = 4;
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;
constexpr uint nameExists = 3;

// The running copy's object: answers the later copy's call and passes it on.
class InstanceObject final : public QDBusVirtualObject {
public:
    explicit InstanceObject(SingleInstance& owner)
        : QDBusVirtualObject(&owner)
        , m_owner(owner)
    {
    }

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"%1\"><method name=\"%2\"/></interface>")
            .arg(interfaceName, startedMethod);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != interfaceName || message.member() != startedMethod)
            return false;
        connection.send(message.createReply());
        QMetaObject::invokeMethod(&m_owner, &SingleInstance::anotherInstanceStarted, Qt::QueuedConnection);
        return true;
    }

private:
    SingleInstance& m_owner;
};

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QString lockFile, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_lockFile(std::move(lockFile))
{
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd); // the lock goes with the descriptor; the file stays for the next start
}

QString SingleInstance::defaultLockFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return folder + u'/' + QStringLiteral(MIREVAL_APP_ID) + QStringLiteral(".lock");
}

bool SingleInstance::acquire()
{
    const NameClaim name = claimName();
    m_ownsName = name == NameClaim::owned;
    if (name == NameClaim::taken) {
        tellRunningInstance();
        return false;
    }
    if (!lockFile()) {
        // A copy that started without a bus holds the lock.
        if (name != NameClaim::owned)
            tellRunningInstance();
        return false;
    }
    return true;
}

SingleInstance::NameClaim SingleInstance::claimName()
{
    if (!m_bus.isConnected())
        return NameClaim::unknown;
    // The object is in place before the name is, so no call to the name can miss it.
    if (!m_bus.registerVirtualObject(objectPath, new InstanceObject(*this)))
        return NameClaim::unknown;
    QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("RequestName"));
    request << serviceName << doNotQueue;
    const QDBusMessage reply = m_bus.call(request, QDBus::Block, busTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return NameClaim::unknown; // no answer in time: the lock file decides
    const uint answer = reply.arguments().constFirst().toUInt();
    if (answer == primaryOwner || answer == alreadyOwner)
        return NameClaim::owned;
    return answer == nameExists ? NameClaim::taken : NameClaim::unknown;
}

bool SingleInstance::lockFile()
{
    if (m_lockFile.isEmpty())
        return true;
    QDir().mkpath(QFileInfo(m_lockFile).path());
    m_lockFd
        = ::open(QFile::encodeName(m_lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        return true; // no lock can be had here; the bus name is the only guard
    int result = 0;
    do {
        result = ::flock(m_lockFd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    const bool held = errno == EWOULDBLOCK;
    ::close(m_lockFd);
    m_lockFd = -1;
    return !held;
}

void SingleInstance::tellRunningInstance()
{
    if (!m_bus.isConnected())
        return;
    const QDBusMessage call
        = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, startedMethod);
    m_bus.call(call, QDBus::Block, busTimeoutMs);
}
