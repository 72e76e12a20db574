/*
 * Puts a tray item and its menu on the bus over a connection of its own. The setters keep the
 * state that hosts read in m_properties and signal a change only while the item is shown; calls
 * from hosts arrive in handle(), which turns them into Qt signals. show() exports the objects,
 * takes the bus name and registers with the watcher. From then until hide(), a refused
 * registration or a reported drop leads to a delayed look at the watcher's list and, if the item
 * is missing there, to a new registration.
 */
#include "platform/linux/LinuxStatusNotifierItem.h"

#include "platform/linux/DBusExportedObject.h"
#include "platform/linux/LinuxDBusMenu.h"
#include "platform/linux/StatusNotifierDBusTypes.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// What hosts are told of the item. Each property here has its entry in initialProperties() and
// each method its branch in handle(), so a change in one place needs the other.
constexpr char introspection[] = R"xml(  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
)xml";

// Only ever counts up, so no two items of this process get the same number, even when one is
// created after another is gone.
std::atomic<int> itemCount {0};

// The pixel bytes pass unchanged, so Pixmap::argb must already be in the byte order the bus type
// carries.
DBusIconPixmapList onBus(const std::vector<StatusNotifierItem::Pixmap>& sizes)
{
    DBusIconPixmapList list;
    for (const StatusNotifierItem::Pixmap& pixmap : sizes)
        list.push_back({pixmap.width, pixmap.height, pixmap.argb});
    return list;
}

} // namespace

LinuxStatusNotifierItem::LinuxStatusNotifierItem(const QString& address, QObject* parent)
    : StatusNotifierItem(parent)
{
    registerStatusNotifierDBusTypes();
    // The number sets apart both the bus name and the connection name: the second item of process
    // 4711 becomes org.kde.StatusNotifierItem-4711-2. With a connection for each item, the menu
    // path, which is the same for all of them, does not clash.
    const int n = ++itemCount;
    m_service
        = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(n);
    m_connectionName = QStringLiteral("mireval-status-notifier-item-%1").arg(n);
    m_bus = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName)
                              : QDBusConnection::connectToBus(address, m_connectionName);
    // The second callback returns m_properties as it stands when asked, so a setter only has to
    // update the map for the next read to see it.
    m_object = std::make_unique<DBusExportedObject>(
        itemInterface, QLatin1String(introspection),
        [this](const QDBusMessage& call) { return handle(call); }, [this] { return m_properties; });
    m_properties = initialProperties();
    m_menu = std::make_unique<LinuxDBusMenu>(LinuxDBusMenu::Callbacks {
        [this](const QList<int>& path) { emit menuEntryChosen(path); }, [this] { emit menuAboutToShow(); }});
    m_bus.connect(watcherService, watcherPath, watcherService,
        QStringLiteral("StatusNotifierItemUnregistered"), this, SLOT(onWatcherDropped(QString)));
}

LinuxStatusNotifierItem::~LinuxStatusNotifierItem()
{
    m_menu.reset();
    // m_bus still refers to the connection, so disconnectFromBus() alone would not close it yet.
    // The object and the name are therefore taken off the bus here, while m_object still exists.
    if (m_bus.isConnected()) {
        m_bus.unregisterObject(itemPath);
        m_bus.unregisterService(m_service);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QVariantMap LinuxStatusNotifierItem::initialProperties() const
{
    // An empty list of the proper type, since the unused pixmap properties are declared as a(iiay)
    // and still need a value with that signature.
    const DBusIconPixmapList none;
    return {
        {QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
        {QStringLiteral("Id"), m_id},
        {QStringLiteral("Title"), m_title},
        {QStringLiteral("Status"), QStringLiteral("Active")},
        {QStringLiteral("WindowId"), 0},
        {QStringLiteral("IconThemePath"), QString()},
        {QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(LinuxDBusMenu::objectPath))},
        // Not a menu: a click asks for the program's own window, the other button for the menu.
        {QStringLiteral("ItemIsMenu"), false},
        {QStringLiteral("IconName"), QString()},
        {QStringLiteral("IconPixmap"), QVariant::fromValue(onBus(m_icon))},
        {QStringLiteral("OverlayIconName"), QString()},
        {QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(none)},
        {QStringLiteral("AttentionIconName"), QString()},
        {QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(none)},
        {QStringLiteral("AttentionMovieName"), QString()},
        {QStringLiteral("ToolTip"), toolTipValue()},
    };
}

QVariant LinuxStatusNotifierItem::toolTipValue() const
{
    return QVariant::fromValue(DBusToolTip {QString(), {}, m_toolTip, QString()});
}

// Limits how often each kind of request gets through. The clock restarts only on an admitted
// request, so a steady stream is thinned out, not blocked for good: with an interval of 100 ms,
// calls at 0, 60 and 120 ms would let the first and third pass.
bool LinuxStatusNotifierItem::admit(Request kind)
{
    QElapsedTimer& last = m_lastRequest[kind];
    if (last.isValid() && last.elapsed() < minRequestInterval)
        return false;
    last.start();
    return true;
}

QDBusMessage LinuxStatusNotifierItem::handle(const QDBusMessage& call)
{
    const QString member = call.member();
    const QString signature = call.signature();
    const QList<QVariant> args = call.arguments();
    // Reads two arguments unchecked, so it may be called only where the signature is known to be
    // "ii".
    const auto point = [&] { return QPoint(args[0].toInt(), args[1].toInt()); };
    if (signature == QLatin1String("ii")) {
        if (member == QLatin1String("Activate")) {
            // A request that comes too soon is still answered as a success; only the signal is
            // left out.
            if (admit(activate))
                emit activated(point());
            return call.createReply();
        }
        if (member == QLatin1String("SecondaryActivate")) {
            if (admit(secondary))
                emit secondaryActivated(point());
            return call.createReply();
        }
        if (member == QLatin1String("ContextMenu")) {
            if (admit(context))
                emit contextMenuRequested(point());
            return call.createReply();
        }
    }
    if (member == QLatin1String("Scroll") && signature == QLatin1String("is")) {
        // The delta of a refused scroll is lost, not added to the next one. Any orientation other
        // than "horizontal", in whatever case, counts as vertical.
        if (admit(scroll))
            emit scrolled(args[0].toInt(),
                args[1].toString().compare(QLatin1String("horizontal"), Qt::CaseInsensitive) == 0);
        return call.createReply();
    }
    if (member == QLatin1String("ProvideXdgActivationToken") && signature == QLatin1String("s"))
        return call.createReply();
    // An invalid message marks a call that matched no member with its exact signature.
    return {};
}

void LinuxStatusNotifierItem::emitSignal(const char* name)
{
    // Nothing is lost while hidden: the new value is already in m_properties and is read once the
    // item is shown. The signal carries no value, so the setters must update the map before
    // calling this.
    if (m_shown)
        m_bus.send(QDBusMessage::createSignal(itemPath, itemInterface, QLatin1String(name)));
}

void LinuxStatusNotifierItem::setIdentity(const QString& id, const QString& title)
{
    // The interface has no signal for Id, so a new one is stored silently, before an unchanged
    // title ends the method.
    m_id = id;
    m_properties[QStringLiteral("Id")] = m_id;
    if (title == m_title)
        return;
    m_title = title;
    m_properties[QStringLiteral("Title")] = m_title;
    emitSignal("NewTitle");
}

void LinuxStatusNotifierItem::setIcon(const std::vector<Pixmap>& sizes)
{
    if (sizes == m_icon)
        return;
    m_icon = sizes;
    m_properties[QStringLiteral("IconPixmap")] = QVariant::fromValue(onBus(m_icon));
    emitSignal("NewIcon");
}

void LinuxStatusNotifierItem::setToolTip(const QString& text)
{
    if (text == m_toolTip)
        return;
    m_toolTip = text;
    m_properties[QStringLiteral("ToolTip")] = toolTipValue();
    emitSignal("NewToolTip");
}

void LinuxStatusNotifierItem::setMenu(const std::vector<MenuEntry>& entries)
{
    m_menu->setEntries(entries);
}

void LinuxStatusNotifierItem::show()
{
    // Without a connection this does nothing and m_shown stays false, so a later call can try
    // again.
    if (m_shown || !m_bus.isConnected())
        return;
    // The objects go up before the name is taken, so whoever sees the name appear finds them in
    // place. If taking the name fails, m_exported stays true and the next call does not export
    // them twice.
    if (!m_exported) {
        m_exported = m_bus.registerVirtualObject(itemPath, m_object.get()) && m_menu->exportOn(m_bus);
        if (!m_exported)
            return;
    }
    if (!m_bus.registerService(m_service))
        return;
    m_shown = true;
    // Each showing gets its own number, which the pending callbacks capture; one left from before
    // a hide() and show() finds a different number and gives up.
    ++m_showing;
    m_registrations = 0;
    // A timer left from an earlier showing returns without clearing this flag, which would
    // otherwise block every recheck of the new one.
    m_recheckPending = false;
    registerWithWatcher();
}

void LinuxStatusNotifierItem::hide()
{
    if (!m_shown)
        return;
    // Cleared first, so that the watcher's report of the drop caused below is not taken by
    // onWatcherDropped() for one to be repaired.
    m_shown = false;
    // The watcher sees the name go and drops the item.
    m_bus.unregisterService(m_service);
    m_bus.unregisterObject(itemPath);
    m_menu->withdraw();
    m_exported = false;
}

void LinuxStatusNotifierItem::registerWithWatcher()
{
    // Counts the first registration of a showing too: with a limit of 3, two repeats would be
    // left.
    ++m_registrations;
    // The watcher reads the item when it is told; the program does not wait for its answer, but
    // a refusal is tried again.
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcherService, watcherPath, watcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
        [this, showing = m_showing](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            if (done->isError() && m_shown && showing == m_showing)
                recheckLater();
        });
}

bool LinuxStatusNotifierItem::isOurs(const QString& registered) const
{
    // Watchers list an item by its name, its name and path, or the connection's unique name.
    for (const QString& name : {m_service, m_bus.baseService()}) {
        // The separator must follow the name, so ":1.52/StatusNotifierItem" matches ":1.52" but
        // ":1.520" does not. An empty name is skipped because any entry starting with "/" would
        // match it.
        if (!name.isEmpty()
            && (registered == name || registered.startsWith(name + u'/')
                || registered.startsWith(name + u'@')))
            return true;
    }
    return false;
}

void LinuxStatusNotifierItem::onWatcherDropped(const QString& item)
{
    // A host still starting may drop an item it was just given (GNOME Shell's extension, when it
    // finds the item on the bus as it is being registered).
    if (m_shown && isOurs(item))
        recheckLater();
}

void LinuxStatusNotifierItem::recheckLater()
{
    // Several drops or refusals before the timer fires share one recheck, and the limit ends the
    // exchange with a watcher that keeps dropping the item.
    if (m_recheckPending || m_registrations >= maxRegistrations)
        return;
    m_recheckPending = true;
    QTimer::singleShot(recheckDelay, this, [this, showing = m_showing] {
        // The showing is compared before the flag is touched, since by now the flag may belong to
        // a newer showing's timer.
        if (showing != m_showing)
            return;
        m_recheckPending = false;
        if (!m_shown)
            return;
        QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << watcherService << QStringLiteral("RegisteredStatusNotifierItems");
        auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
        connect(
            answer, &QDBusPendingCallWatcher::finished, this, [this, showing](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                // The item may have been hidden, or hidden and shown again, while the answer was
                // on its way.
                if (!m_shown || showing != m_showing)
                    return;
                const QDBusMessage reply = done->reply();
                // Get wraps the list in a variant, hence the two steps to unpack it. An error or
                // an empty reply gives an empty list, so the item counts as missing and is
                // registered again.
                const QStringList listed
                    = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                    ? reply.arguments().at(0).value<QDBusVariant>().variant().toStringList()
                    : QStringList();
                if (std::none_of(listed.begin(), listed.end(),
                        [this](const QString& entry) { return isOurs(entry); })) {
                    registerWithWatcher();
                    emit offeredAgain();
                }
            });
    });
}
