/*
 * Converts the status-notifier and menu structures to and from D-Bus arguments and makes them
 * known to QtDBus. Each pair of operators brackets its fields with beginStructure and
 * endStructure, and the order of the streamed fields is the wire signature, so the writer and the
 * reader of a type must change together. A tool tip streams its icons through the pixmap
 * operators, and a menu layout recurses through variants. QtDBus finds the operators through the
 * registration at the end, which has to run first.
 */
#include "platform/linux/StatusNotifierDBusTypes.h"

#include <QDBusMetaType>

QDBusArgument& operator<<(QDBusArgument& argument, const DBusIconPixmap& value)
{
    argument.beginStructure();
    argument << value.width << value.height << value.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusIconPixmap& value)
{
    argument.beginStructure();
    argument >> value.width >> value.height >> value.data;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusToolTip& value)
{
    argument.beginStructure();
    argument << value.iconName << value.icon << value.title << value.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusToolTip& value)
{
    argument.beginStructure();
    argument >> value.iconName >> value.icon >> value.title >> value.text;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& value)
{
    argument.beginStructure();
    argument << value.id << value.properties;
    // The array is one of variants because a D-Bus signature cannot contain itself; this way it
    // stays (ia{sv}av) at any depth. A leaf still writes an empty array.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    // Streaming the wrapped child leads back to this operator, so the tree is written depth first.
    for (const DBusMenuLayout& child : value.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& value)
{
    argument.beginStructure();
    argument >> value.id >> value.properties;
    // The target may already hold children, and the loop below only appends.
    value.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        const QVariant inner = child.variant();
        // A child that came over the bus is still an unread QDBusArgument, and the cast runs this
        // operator on it one level down. One that was never marshalled can hold the finished type.
        // A variant of anything else is left out and the reading goes on.
        if (inner.canConvert<QDBusArgument>())
            value.children.push_back(qdbus_cast<DBusMenuLayout>(inner.value<QDBusArgument>()));
        else if (inner.canConvert<DBusMenuLayout>())
            value.children.push_back(inner.value<DBusMenuLayout>());
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& value)
{
    argument.beginStructure();
    argument << value.id << value.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& value)
{
    argument.beginStructure();
    argument >> value.id >> value.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& value)
{
    argument.beginStructure();
    argument << value.id << value.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& value)
{
    argument.beginStructure();
    argument >> value.id >> value.names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& value)
{
    argument.beginStructure();
    argument << value.id << value.eventId << value.data << value.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& value)
{
    argument.beginStructure();
    argument >> value.id >> value.eventId >> value.data >> value.timestamp;
    argument.endStructure();
    return argument;
}

void registerStatusNotifierDBusTypes()
{
    // The initializer of a local static runs once, even when threads arrive together, so repeated
    // calls cost nothing.
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusIconPixmap>();
        qDBusRegisterMetaType<DBusIconPixmapList>();
        qDBusRegisterMetaType<DBusToolTip>();
        qDBusRegisterMetaType<DBusMenuLayout>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        // A list of string lists needs no operators of its own: QtDBus streams lists of types it
        // knows.
        qDBusRegisterMetaType<DBusMenuShortcut>();
        return true;
    }();
    (void)registered;
}
