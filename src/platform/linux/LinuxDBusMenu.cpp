/*
 * Serves a tree of menu entries over D-Bus and passes clicks back to the program. setEntries()
 * copies the entries and numbers them into m_nodes; handle() looks up the ids of each request
 * there, and properties and layouts are built afresh for every answer. Clicks are queued and
 * looked up again on a later turn, since the tree may have been replaced by then. The nodes point
 * into m_entries, so the two must be replaced together.
 */
#include "platform/linux/LinuxDBusMenu.h"

#include "platform/linux/DBusExportedObject.h"
#include "platform/linux/StatusNotifierDBusTypes.h"

#include <QDBusMessage>

#include <limits>

namespace {

const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

constexpr char introspection[] = R"xml(  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps" direction="out"/>
      <arg type="a(ias)" name="removedProps" direction="out"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision" direction="out"/>
      <arg type="i" name="parent" direction="out"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id" direction="out"/>
      <arg type="u" name="timestamp" direction="out"/>
    </signal>
  </interface>
)xml";

// A peer's list of ids or names is answered only up to this many; the menu has a dozen entries.
constexpr int maxListed = 1024;

QList<int> intList(const QVariant& value)
{
    // An array that the bus library has left undecoded arrives as a QDBusArgument and has to be
    // cast from its wire form; a ready list is taken as it is.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<int>>(value.value<QDBusArgument>());
    return value.value<QList<int>>();
}

} // namespace

LinuxDBusMenu::LinuxDBusMenu(Callbacks callbacks)
    : m_callbacks(std::move(callbacks))
{
    // QtDBus must know the custom struct types before a reply that carries them is marshalled.
    registerStatusNotifierDBusTypes();
    m_object = std::make_unique<DBusExportedObject>(
        menuInterface, QLatin1String(introspection),
        [this](const QDBusMessage& call) { return handle(call); },
        [] {
            // The suffix makes the version unsigned, to match the type "u" declared in the
            // introspection.
            return QVariantMap {{QStringLiteral("Version"), 3u},
                {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
                {QStringLiteral("Status"), QStringLiteral("normal")},
                {QStringLiteral("IconThemePath"), QStringList()}};
        });
    // The root is there before any entries are set, so a host that asks early for id 0 gets an
    // empty menu and not an error.
    m_nodes[0] = Node {};
}

LinuxDBusMenu::~LinuxDBusMenu()
{
    // The bus does not own m_object, so the registration has to end before that member is
    // destroyed.
    if (m_bus.isConnected())
        m_bus.unregisterObject(objectPath);
}

bool LinuxDBusMenu::exportOn(QDBusConnection bus)
{
    m_bus = std::move(bus);
    return m_bus.registerVirtualObject(objectPath, m_object.get());
}

void LinuxDBusMenu::withdraw()
{
    if (m_bus.isConnected())
        m_bus.unregisterObject(objectPath);
    // With an unconnected bus in its place, setEntries() sends no signal and the destructor does
    // not unregister again. The numbered tree stays, ready for another exportOn().
    m_bus = QDBusConnection(QString());
}

void LinuxDBusMenu::setEntries(const std::vector<StatusNotifierItem::MenuEntry>& entries)
{
    // An equal menu keeps its ids, so what a host already holds stays valid. While only the root
    // is numbered the test fails, so an empty menu goes through even if it equals the last.
    if (entries == m_entries && m_nodes.size() > 1)
        return;
    m_entries = entries;
    m_nodes.clear();
    m_nodes[0] = Node {};
    // Numbers the member copy and not the argument, as the nodes keep pointers to the entries
    // beyond this call.
    number(m_entries, 0, {});
    // Raised even without a bus, since aboutToShow() compares revisions to see whether the menu
    // was replaced.
    ++m_revision;
    if (m_bus.isConnected()) {
        QDBusMessage signal
            = QDBusMessage::createSignal(objectPath, menuInterface, QStringLiteral("LayoutUpdated"));
        // Parent 0 declares the whole tree changed, because every entry below the root has a new
        // id.
        signal << m_revision << 0;
        m_bus.send(signal);
    }
}

// Walks depth first and gives an entry its id before its children. In a first menu, a submenu with
// two children followed by an action get 1, 2, 3 and 4, and the second child has the path 0, 1.
// The parent must be in m_nodes already, so that the child's id can be added to it.
void LinuxDBusMenu::number(
    const std::vector<StatusNotifierItem::MenuEntry>& entries, int parent, const QList<int>& path)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int id = m_nextId;
        // The count runs on from one menu to the next: after a menu with ids 1 to 4, the next
        // starts at 5. At the largest int it returns to 1 instead of overflowing, and skips 0,
        // which is the root.
        m_nextId = m_nextId == std::numeric_limits<int>::max() ? 1 : m_nextId + 1;
        Node node;
        node.entry = &entries[i];
        node.path = path;
        node.path.push_back(static_cast<int>(i));
        m_nodes[parent].children.push_back(id);
        // Copied out first, because the node is moved into the map, path included, before the
        // children need it.
        const QList<int> childPath = node.path;
        m_nodes[id] = std::move(node);
        number(entries[i].children, id, childPath);
    }
}

QVariantMap LinuxDBusMenu::propertiesOf(int id, const QStringList& names) const
{
    QVariantMap all;
    // at() throws for an unknown id, so callers check the id against m_nodes first.
    const Node& node = m_nodes.at(id);
    if (node.entry == nullptr) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else {
        using Kind = StatusNotifierItem::MenuEntry::Kind;
        const StatusNotifierItem::MenuEntry& entry = *node.entry;
        if (entry.kind == Kind::separator) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), entry.label);
            all.insert(QStringLiteral("enabled"), entry.enabled);
            all.insert(QStringLiteral("visible"), true);
            if (entry.kind == Kind::submenu)
                all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
            // An entry without a checked state gets no toggle properties at all, which keeps it
            // distinct from one that is unchecked.
            if (entry.checked) {
                all.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
                all.insert(QStringLiteral("toggle-state"), *entry.checked ? 1 : 0);
            }
            // A key "q" goes out as one combination, Control with Q.
            if (!entry.key.isEmpty()) {
                all.insert(QStringLiteral("shortcut"),
                    QVariant::fromValue(DBusMenuShortcut {{QStringLiteral("Control"), entry.key.toUpper()}}));
            }
        }
    }
    // An empty list of names asks for every property. Otherwise, names the entry does not have are
    // left out without an error.
    if (names.isEmpty())
        return all;
    QVariantMap chosen;
    for (const QString& name : names) {
        if (const auto found = all.constFind(name); found != all.constEnd())
            chosen.insert(name, *found);
    }
    return chosen;
}

// Depth 0 gives the item alone, 1 adds its children, and a negative depth takes the whole subtree.
// With 1, each child is built with 0 and returns before its own children; a negative depth is
// passed on as -1, so it never counts down to a stop.
DBusMenuLayout LinuxDBusMenu::layoutOf(int id, int depth, const QStringList& names) const
{
    DBusMenuLayout layout;
    layout.id = id;
    layout.properties = propertiesOf(id, names);
    if (depth == 0)
        return layout;
    for (const int child : m_nodes.at(id).children)
        layout.children.push_back(layoutOf(child, depth < 0 ? -1 : depth - 1, names));
    return layout;
}

void LinuxDBusMenu::later(int id, const QString& eventId)
{
    // Other events, such as a menu being opened or an entry hovered, are accepted without effect.
    if (eventId != QLatin1String("clicked"))
        return;
    // After the reply has gone, as a choice may rebuild the menu or end the program; an entry
    // gone by then (its id is never given again) is not chosen.
    QMetaObject::invokeMethod(
        &m_context,
        [this, id] {
            // The queued call is bound to m_context, so it is dropped if this object is destroyed
            // before it runs.
            const auto found = m_nodes.find(id);
            if (found == m_nodes.end() || found->second.entry == nullptr || !m_callbacks.chosen)
                return;
            const StatusNotifierItem::MenuEntry& entry = *found->second.entry;
            // Judged by the entry itself and not by what the host sent: a click on a separator, a
            // submenu or a disabled entry does nothing.
            if (entry.kind == StatusNotifierItem::MenuEntry::Kind::action && entry.enabled) {
                // A copy, because the callback may call setEntries(), which destroys the node that
                // holds the original.
                const QList<int> path = found->second.path;
                m_callbacks.chosen(path);
            }
        },
        Qt::QueuedConnection);
}

bool LinuxDBusMenu::aboutToShow(int id, bool& changed)
{
    if (!m_nodes.contains(id))
        return false;
    const uint before = m_revision;
    // Only the root gives the program a chance to refresh the menu. If the callback calls
    // setEntries() with a different menu, the revision goes from, say, 7 to 8 and the host is told
    // to read the layout again.
    if (id == 0 && m_callbacks.aboutToShow)
        m_callbacks.aboutToShow();
    changed = m_revision != before;
    return true;
}

// Each branch matches the name together with the signature, so the arguments it indexes are
// present and of the expected types.
QDBusMessage LinuxDBusMenu::handle(const QDBusMessage& call)
{
    const QString member = call.member();
    const QString signature = call.signature();
    const QList<QVariant> args = call.arguments();
    if (member == QLatin1String("GetLayout") && signature == QLatin1String("iias")) {
        const int parent = args[0].toInt();
        if (!m_nodes.contains(parent))
            return DBusExportedObject::invalidArgs(call, QStringLiteral("Unknown id"));
        const QStringList names = args[2].toStringList().mid(0, maxListed);
        return call.createReply({m_revision, QVariant::fromValue(layoutOf(parent, args[1].toInt(), names))});
    }
    if (member == QLatin1String("GetGroupProperties") && signature == QLatin1String("aias")) {
        QList<int> ids = intList(args[0]).mid(0, maxListed);
        // An empty list of ids asks for all items, the root included.
        if (ids.isEmpty()) {
            for (const auto& [id, node] : m_nodes)
                ids.push_back(id);
        }
        const QStringList names = args[1].toStringList().mid(0, maxListed);
        DBusMenuItemPropertiesList result;
        for (const int id : ids) {
            // Unknown ids are left out, as this reply has no field to report them in.
            if (m_nodes.contains(id))
                result.push_back({id, propertiesOf(id, names)});
        }
        return call.createReply(QVariant::fromValue(result));
    }
    if (member == QLatin1String("GetProperty") && signature == QLatin1String("is")) {
        const int id = args[0].toInt();
        if (!m_nodes.contains(id))
            return DBusExportedObject::invalidArgs(call, QStringLiteral("Unknown id"));
        const QVariantMap properties = propertiesOf(id, {});
        const auto found = properties.constFind(args[1].toString());
        // A property that exists only on other entries, such as "toggle-state" on a plain action,
        // is also answered with this error.
        if (found == properties.constEnd())
            return DBusExportedObject::invalidArgs(call, QStringLiteral("Unknown property"));
        // The wrapper sends the value as a variant, the declared type "v", and not as a bare
        // string or boolean.
        return call.createReply(QVariant::fromValue(QDBusVariant(*found)));
    }
    if (member == QLatin1String("Event") && signature == QLatin1String("isvu")) {
        const int id = args[0].toInt();
        if (!m_nodes.contains(id))
            return DBusExportedObject::invalidArgs(call, QStringLiteral("Unknown id"));
        later(id, args[1].toString());
        return call.createReply();
    }
    if (member == QLatin1String("EventGroup") && signature == QLatin1String("a(isvu)")) {
        const auto events = qdbus_cast<DBusMenuEventList>(args[0].value<QDBusArgument>()).mid(0, maxListed);
        QList<int> unknown;
        for (const DBusMenuEvent& e : events) {
            if (m_nodes.contains(e.id))
                later(e.id, e.eventId);
            else
                unknown.push_back(e.id);
        }
        // The call fails only if every event named an unknown id. With one unknown out of three,
        // the other two are handled and the reply lists that one; an empty group gets an empty
        // list.
        if (!events.isEmpty() && unknown.size() == events.size())
            return DBusExportedObject::invalidArgs(call, QStringLiteral("Unknown ids"));
        return call.createReply(QVariant::fromValue(unknown));
    }
    if (member == QLatin1String("AboutToShow") && signature == QLatin1String("i")) {
        bool changed = false;
        if (!aboutToShow(args[0].toInt(), changed))
            return DBusExportedObject::invalidArgs(call, QStringLiteral("Unknown id"));
        return call.createReply(changed);
    }
    if (member == QLatin1String("AboutToShowGroup") && signature == QLatin1String("ai")) {
        QList<int> updates;
        QList<int> unknown;
        // Ids are taken in order, and 0 may rebuild the menu midway; entry ids of the old menu
        // that follow it are then reported as unknown.
        for (const int id : intList(args[0]).mid(0, maxListed)) {
            bool changed = false;
            if (!aboutToShow(id, changed))
                unknown.push_back(id);
            else if (changed)
                updates.push_back(id);
        }
        return call.createReply({QVariant::fromValue(updates), QVariant::fromValue(unknown)});
    }
    // Reached when the name is not known or its signature differs, as for GetLayout without
    // arguments.
    return {};
}
