#include "platform/linux/LinuxStatusNotifierItem.h"

#include "platform/linux/StatusNotifierDBusTypes.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "PrivateBus.h"

namespace {

using MenuEntry = StatusNotifierItem::MenuEntry;

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// A watcher that records the items registered with it, lists those it kept, and can refuse or
// drop them as a host still starting does.
class RecordingWatcher {
public:
    explicit RecordingWatcher(PrivateBus& bus)
        : m_connection(bus.connect())
        , m_object([this](const QDBusMessage& call) {
            if (call.member() == QLatin1String("RegisterStatusNotifierItem")
                && call.arguments().size() == 1) {
                registered.push_back(call.arguments().at(0).toString());
                if (refusals > 0) {
                    --refusals;
                    return call.createErrorReply(QStringLiteral("org.gnome.gjs.JSError.ValueError"),
                        QStringLiteral("Argument two may not be null"));
                }
                listed.append(registered.back());
            }
            if (call.member() == QLatin1String("Get"))
                return call.createReply(QVariant::fromValue(QDBusVariant(listed)));
            return call.createReply();
        })
    {
        m_connection.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &m_object);
        m_connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }

    void drop(const QString& item)
    {
        listed.removeAll(item);
        m_connection.send(QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"),
                              QStringLiteral("org.kde.StatusNotifierWatcher"),
                              QStringLiteral("StatusNotifierItemUnregistered"))
            << item);
    }

    std::vector<QString> registered;
    QStringList listed;
    int refusals = 0;

private:
    QDBusConnection m_connection;
    ScriptedObject m_object;
};

// A host on the bus: calls the item's objects and counts the signals they send.
class Host : public QObject {
    Q_OBJECT

public:
    explicit Host(PrivateBus& bus)
        : connection(bus.connect())
    {
    }

    void listen(const QString& service)
    {
        for (const char* name : {"NewIcon", "NewToolTip", "NewTitle"}) {
            connection.connect(service, QStringLiteral("/StatusNotifierItem"), itemInterface,
                QLatin1String(name), this, SLOT(onItemSignal(QDBusMessage)));
        }
        connection.connect(service, QStringLiteral("/MenuBar"), menuInterface,
            QStringLiteral("LayoutUpdated"), this, SLOT(onItemSignal(QDBusMessage)));
    }

    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
        const QString& member, const QList<QVariant>& args = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, member);
        message.setArguments(args);
        // The item answers on this thread: the call waits in an event loop.
        return connection.call(message, QDBus::BlockWithGui);
    }

    QVariant property(const QString& service, const QString& name)
    {
        const QDBusMessage reply = call(service, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {itemInterface, name});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {};
        return reply.arguments().at(0).value<QDBusVariant>().variant();
    }

    int count(const QString& name) const { return int(std::count(signals_.begin(), signals_.end(), name)); }

    QDBusConnection connection;
    std::vector<QString> signals_;

private slots:
    void onItemSignal(const QDBusMessage& message) { signals_.push_back(message.member()); }
};

StatusNotifierItem::Pixmap square(int side, char fill)
{
    return {side, side, QByteArray(side * side * 4, fill)};
}

std::vector<MenuEntry> menu(bool paused)
{
    MenuEntry single {MenuEntry::Kind::action, QStringLiteral("极简图标"), true, true, {}, {}};
    MenuEntry modular {MenuEntry::Kind::action, QStringLiteral("独立模块"), true, false, {}, {}};
    MenuEntry layouts {
        MenuEntry::Kind::submenu, QStringLiteral("菜单栏布局模式"), true, {}, {}, {single, modular}};
    MenuEntry pause {MenuEntry::Kind::action,
        paused ? QStringLiteral("恢复实时监控") : QStringLiteral("暂停监控"), true, {}, {}, {}};
    MenuEntry separator {MenuEntry::Kind::separator, {}, true, {}, {}, {}};
    MenuEntry monitor {MenuEntry::Kind::action, QStringLiteral("打开系统活动监视器"), false, {}, {}, {}};
    MenuEntry quit {MenuEntry::Kind::action, QStringLiteral("退出"), true, {}, QStringLiteral("q"), {}};
    return {layouts, pause, separator, monitor, quit};
}

DBusMenuLayout layoutOf(const QDBusMessage& reply)
{
    return qdbus_cast<DBusMenuLayout>(reply.arguments().at(1).value<QDBusArgument>());
}

class LinuxStatusNotifierItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        registerStatusNotifierDBusTypes();
    }

    PrivateBus bus;
    RecordingWatcher watcher {bus};
    Host host {bus};
};

// Shown, the item owns a bus name of its own, tells the watcher, and says that it is no menu and
// where its menu is; withdrawn, its name goes, which is how the watcher learns of it.
TEST_F(LinuxStatusNotifierItemTest, RegistersUnderItsOwnNameAndIsNoMenu)
{
    LinuxStatusNotifierItem item(bus.address());
    const QString service = item.serviceName();
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral("^org\\.kde\\.StatusNotifierItem-%1-[0-9]+$").arg(QCoreApplication::applicationPid()))
                    .match(service)
                    .hasMatch())
        << service.toStdString();
    item.setIdentity(QStringLiteral("mireval-01-mod-cpu"), QStringLiteral("Mireval 01 Mireval.Mod.cpu"));
    item.show();
    ASSERT_TRUE(waitUntil([&] { return watcher.registered.size() == 1; }));
    EXPECT_EQ(watcher.registered.front(), service);
    EXPECT_TRUE(host.connection.interface()->isServiceRegistered(service).value());

    EXPECT_EQ(host.property(service, QStringLiteral("ItemIsMenu")), QVariant(false));
    EXPECT_EQ(host.property(service, QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
        QStringLiteral("/MenuBar"));
    EXPECT_EQ(host.property(service, QStringLiteral("Id")), QVariant(QStringLiteral("mireval-01-mod-cpu")));
    EXPECT_EQ(host.property(service, QStringLiteral("Title")),
        QVariant(QStringLiteral("Mireval 01 Mireval.Mod.cpu")));
    EXPECT_EQ(host.property(service, QStringLiteral("Status")), QVariant(QStringLiteral("Active")));

    item.hide();
    EXPECT_FALSE(host.connection.interface()->isServiceRegistered(service).value());
    item.show();
    ASSERT_TRUE(waitUntil([&] { return watcher.registered.size() == 2; }));
    EXPECT_TRUE(host.connection.interface()->isServiceRegistered(service).value());
}

// A watcher that refuses the item, or drops it as it starts (GNOME Shell's extension, racing its
// own search of the bus), is asked again until it keeps it; a withdrawn item leaves nothing on the
// bus for a host that searches it.
TEST_F(LinuxStatusNotifierItemTest, IsRegisteredAgainWhenRefusedOrDroppedAndLeavesNoObjectWhenHidden)
{
    watcher.refusals = 2;
    LinuxStatusNotifierItem item(bus.address());
    int offeredAgain = 0;
    QObject::connect(&item, &StatusNotifierItem::offeredAgain, [&] { ++offeredAgain; });
    const QString service = item.serviceName();
    item.show();
    ASSERT_TRUE(waitUntil([&] { return watcher.listed.contains(service); }, std::chrono::seconds(30)));
    EXPECT_EQ(watcher.registered.size(), 3u);
    EXPECT_EQ(offeredAgain, 2);

    watcher.drop(service);
    ASSERT_TRUE(waitUntil([&] { return watcher.listed.contains(service); }, std::chrono::seconds(30)));
    EXPECT_EQ(watcher.registered.size(), 4u);
    EXPECT_EQ(offeredAgain, 3);

    const QString unique = host.connection.interface()->serviceOwner(service).value();
    ASSERT_FALSE(unique.isEmpty());
    item.hide();
    for (const QString& path : {QStringLiteral("/StatusNotifierItem"), QStringLiteral("/MenuBar")}) {
        const QDBusMessage reply = host.call(unique, path,
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        EXPECT_TRUE(reply.type() == QDBusMessage::ErrorMessage
            || !reply.arguments().value(0).toString().contains(QStringLiteral("org.kde.StatusNotifierItem")))
            << path.toStdString();
    }
    EXPECT_EQ(host.call(unique, QStringLiteral("/StatusNotifierItem"),
                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                      {itemInterface, QStringLiteral("Id")})
                  .type(),
        QDBusMessage::ErrorMessage);

    // Shown again, it is whole again.
    item.show();
    ASSERT_TRUE(waitUntil([&] { return watcher.registered.size() == 5u; }));
    EXPECT_EQ(host.property(service, QStringLiteral("ItemIsMenu")), QVariant(false));
}

// The icon travels at each size as given, alpha first; hosts hear of a new icon, tool tip or title
// only when it changed.
TEST_F(LinuxStatusNotifierItemTest, PublishesTheIconAndTellsOnlyOfChanges)
{
    LinuxStatusNotifierItem item(bus.address());
    const QString service = item.serviceName();
    item.show();
    host.listen(service);
    // A call to the bus after the host's match rules: the bus has them before the item sends.
    host.connection.interface()->isServiceRegistered(service);
    const std::vector<StatusNotifierItem::Pixmap> icon {square(22, '\x11'), square(16, '\x22')};
    item.setIcon(icon);
    item.setIcon(icon);
    item.setToolTip(QStringLiteral("CPU 3%"));
    item.setToolTip(QStringLiteral("CPU 3%"));
    item.setIcon({square(22, '\x33')});
    item.setIdentity(QStringLiteral("a"), QStringLiteral("A"));
    item.setIdentity(QStringLiteral("a"), QStringLiteral("A"));
    // A round trip to the item: every signal sent before it has arrived.
    host.property(service, QStringLiteral("Id"));
    ASSERT_TRUE(waitUntil([&] { return host.signals_.size() >= 4; }, std::chrono::seconds(30)));
    host.property(service, QStringLiteral("Id"));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.count(QStringLiteral("NewIcon")), 2);
    EXPECT_EQ(host.count(QStringLiteral("NewToolTip")), 1);
    EXPECT_EQ(host.count(QStringLiteral("NewTitle")), 1);

    const QVariant pixmaps = host.property(service, QStringLiteral("IconPixmap"));
    const auto list = qdbus_cast<DBusIconPixmapList>(pixmaps.value<QDBusArgument>());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].width, 22);
    EXPECT_EQ(list[0].data, QByteArray(22 * 22 * 4, '\x33'));
    const auto tip
        = qdbus_cast<DBusToolTip>(host.property(service, QStringLiteral("ToolTip")).value<QDBusArgument>());
    EXPECT_EQ(tip.title, QStringLiteral("CPU 3%"));
}

// A click is Activate, the other button ContextMenu, each with the host's point; a peer asking
// without end is heard a few times only.
TEST_F(LinuxStatusNotifierItemTest, ReportsClicksAndDropsAFlood)
{
    LinuxStatusNotifierItem item(bus.address());
    const QString service = item.serviceName();
    item.show();
    std::vector<QPoint> activations;
    int menus = 0;
    QObject::connect(&item, &StatusNotifierItem::activated, [&](QPoint at) { activations.push_back(at); });
    QObject::connect(&item, &StatusNotifierItem::contextMenuRequested, [&] { ++menus; });
    const QString path = QStringLiteral("/StatusNotifierItem");
    EXPECT_EQ(host.call(service, path, itemInterface, QStringLiteral("Activate"), {12, 34}).type(),
        QDBusMessage::ReplyMessage);
    ASSERT_EQ(activations, std::vector<QPoint> {QPoint(12, 34)});

    constexpr int flood = 3500;
    for (int i = 0; i < flood; ++i) {
        // Sent as a peer floods: expecting no reply, so the bus keeps no count of them.
        host.connection.send(
            QDBusMessage::createMethodCall(service, path, itemInterface, QStringLiteral("ContextMenu"))
            << 5 << 5);
    }
    // Answered in order: once the last call is answered, all were seen.
    const QDBusMessage last = host.call(service, path, itemInterface, QStringLiteral("ContextMenu"), {5, 5});
    EXPECT_EQ(last.type(), QDBusMessage::ReplyMessage)
        << last.errorName().toStdString() << ' ' << last.errorMessage().toStdString();
    EXPECT_GE(menus, 1);
    EXPECT_LT(menus, flood / 10);
    EXPECT_EQ(host.call(service, path, itemInterface, QStringLiteral("NoSuchMethod")).type(),
        QDBusMessage::ErrorMessage);
}

// The menu as hosts read it: labels, check marks, greyed entries, separators, a submenu and a
// key; a click chooses the entry by its place, and an entry of an older menu is refused.
TEST_F(LinuxStatusNotifierItemTest, ExportsTheMenuAndReportsChoices)
{
    LinuxStatusNotifierItem item(bus.address());
    const QString service = item.serviceName();
    item.setMenu(menu(false));
    item.show();
    std::vector<QList<int>> chosen;
    int aboutToShow = 0;
    QObject::connect(
        &item, &StatusNotifierItem::menuEntryChosen, [&](const QList<int>& p) { chosen.push_back(p); });
    QObject::connect(&item, &StatusNotifierItem::menuAboutToShow, [&] {
        ++aboutToShow;
        item.setMenu(menu(true));
    });
    const QString path = QStringLiteral("/MenuBar");
    const QDBusMessage reply = host.call(service, path, menuInterface, QStringLiteral("GetLayout"),
        {0, -1, QVariant::fromValue(QStringList())});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    DBusMenuLayout root = layoutOf(reply);
    ASSERT_EQ(root.children.size(), 5);
    const DBusMenuLayout& layouts = root.children[0];
    EXPECT_EQ(layouts.properties.value(QStringLiteral("label")).toString(), QStringLiteral("菜单栏布局模式"));
    EXPECT_EQ(
        layouts.properties.value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
    ASSERT_EQ(layouts.children.size(), 2);
    EXPECT_EQ(layouts.children[0].properties.value(QStringLiteral("toggle-type")).toString(),
        QStringLiteral("checkmark"));
    EXPECT_EQ(layouts.children[0].properties.value(QStringLiteral("toggle-state")).toInt(), 1);
    EXPECT_EQ(layouts.children[1].properties.value(QStringLiteral("toggle-state")).toInt(), 0);
    EXPECT_EQ(
        root.children[2].properties.value(QStringLiteral("type")).toString(), QStringLiteral("separator"));
    EXPECT_FALSE(root.children[3].properties.value(QStringLiteral("enabled")).toBool());
    EXPECT_TRUE(root.children[4].properties.contains(QStringLiteral("shortcut")));

    // The second layout entry, clicked.
    const int modularId = layouts.children[1].id;
    EXPECT_EQ(host.call(service, path, menuInterface, QStringLiteral("Event"),
                      {modularId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u})
                  .type(),
        QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitUntil([&] { return chosen.size() == 1; }));
    EXPECT_EQ(chosen.front(), (QList<int> {0, 1}));
    // A greyed entry is not chosen.
    host.call(service, path, menuInterface, QStringLiteral("Event"),
        {root.children[3].id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});

    // About to show: the menu is brought up to date and the host told so.
    const QDBusMessage update = host.call(service, path, menuInterface, QStringLiteral("AboutToShow"), {0});
    ASSERT_EQ(update.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(aboutToShow, 1);
    EXPECT_TRUE(update.arguments().at(0).toBool());
    const DBusMenuLayout fresh = layoutOf(host.call(service, path, menuInterface, QStringLiteral("GetLayout"),
        {0, -1, QVariant::fromValue(QStringList())}));
    EXPECT_EQ(fresh.children[1].properties.value(QStringLiteral("label")).toString(),
        QStringLiteral("恢复实时监控"));
    // The old menu's entry is gone: refused, nothing chosen.
    EXPECT_EQ(host.call(service, path, menuInterface, QStringLiteral("Event"),
                      {modularId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u})
                  .type(),
        QDBusMessage::ErrorMessage);
    host.call(service, path, menuInterface, QStringLiteral("GetLayout"),
        {0, 0, QVariant::fromValue(QStringList())});
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen.size(), 1u);
}

int loggedMessages = 0;
void countMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
    ++loggedMessages;
}

// GetProperty is answered: the value of a known entry's property, an error for an unknown id or
// property; and no call of a peer, however often, writes to the log.
TEST_F(LinuxStatusNotifierItemTest, GetPropertyIsAnsweredAndNothingIsLogged)
{
    LinuxStatusNotifierItem item(bus.address());
    const QString service = item.serviceName();
    item.setMenu(menu(false));
    item.show();
    const QString path = QStringLiteral("/MenuBar");
    const DBusMenuLayout root = layoutOf(host.call(service, path, menuInterface, QStringLiteral("GetLayout"),
        {0, 1, QVariant::fromValue(QStringList())}));
    ASSERT_EQ(root.children.size(), 5);
    const int pauseId = root.children[1].id;

    loggedMessages = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countMessage);
    const struct {
        int id;
        QString name;
        std::optional<QVariant> value;
    } cases[] = {
        {pauseId, QStringLiteral("label"), QVariant(QStringLiteral("暂停监控"))},
        {pauseId, QStringLiteral("enabled"), QVariant(true)},
        {root.children[3].id, QStringLiteral("enabled"), QVariant(false)},
        {pauseId, QStringLiteral("no-such-property"), std::nullopt},
        {987654, QStringLiteral("label"), std::nullopt},
        {-1, QStringLiteral("label"), std::nullopt},
    };
    for (int round = 0; round < 50; ++round) {
        for (const auto& c : cases) {
            const QDBusMessage reply
                = host.call(service, path, menuInterface, QStringLiteral("GetProperty"), {c.id, c.name});
            if (c.value) {
                ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.name.toStdString();
                EXPECT_EQ(reply.arguments().at(0).value<QDBusVariant>().variant(), *c.value);
            } else {
                EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.id << ' ' << c.name.toStdString();
            }
        }
    }
    // Calls with the wrong arguments, and to the item's own interface.
    host.call(service, path, menuInterface, QStringLiteral("GetProperty"), {QStringLiteral("x")});
    host.call(service, path, menuInterface, QStringLiteral("GetLayout"), {0});
    host.call(service, path, menuInterface, QStringLiteral("EventGroup"), {1});
    host.call(service, QStringLiteral("/StatusNotifierItem"), itemInterface, QStringLiteral("Activate"), {1});
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    EXPECT_EQ(loggedMessages, 0);
}

} // namespace

#include "LinuxStatusNotifierItemTest.moc"
