/*
 * Serves a single D-Bus object by hand instead of through Qt's meta-object export. Incoming calls
 * enter at handleMessage, which has answer build exactly one reply and sends it if the caller
 * wants one. answer picks the responder by interface name: built-in replies for introspection and
 * ping, property for the Properties interface, and the supplied handler for the object's own.
 * Property values are fetched from the supplied function on each request, so nothing is cached
 * here.
 */
#include "platform/linux/DBusExportedObject.h"

#include <QDBusConnection>
#include <QDBusVariant>

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString introspectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString peerInterface = QStringLiteral("org.freedesktop.DBus.Peer");

// This is a fragment, not a document: answer places it after the object's own interface and before
// the closing node tag.
constexpr char standardInterfaces[] = R"xml(  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml_data" type="s" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Peer">
    <method name="Ping"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="properties" type="a{sv}" direction="out"/>
    </method>
    <method name="Set">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="in"/>
    </method>
  </interface>
)xml";

bool hasSignature(const QDBusMessage& call, const QString& signature)
{
    return call.signature() == signature;
}

} // namespace

DBusExportedObject::DBusExportedObject(
    QString interface, QString introspection, Handler handle, Properties properties)
    : m_interface(std::move(interface))
    , m_introspection(std::move(introspection))
    , m_handle(std::move(handle))
    , m_properties(std::move(properties))
{
}

QString DBusExportedObject::introspect(const QString&) const
{
    return m_introspection;
}

QDBusMessage DBusExportedObject::invalidArgs(const QDBusMessage& call, const QString& text)
{
    return call.createErrorReply(QDBusError::InvalidArgs, text);
}

bool DBusExportedObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Returning false tells Qt that the message was not handled here.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // The answer is built even when the caller wants no reply, because the handler's work is part
    // of building it.
    const QDBusMessage reply = answer(message);
    if (message.isReplyRequired())
        connection.send(reply);
    return true;
}

QDBusMessage DBusExportedObject::answer(const QDBusMessage& call) const
{
    const QString interface = call.interface();
    const QString member = call.member();
    if (interface == introspectableInterface && member == QLatin1String("Introspect")) {
        return call.createReply(QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object "
                                               "Introspection 1.0//EN\"\n"
                                               " \"http://www.freedesktop.org/standards/dbus/1.0/"
                                               "introspect.dtd\">\n<node>\n")
            + m_introspection + QLatin1String(standardInterfaces) + QStringLiteral("</node>\n"));
    }
    if (interface == peerInterface && member == QLatin1String("Ping"))
        return call.createReply();
    // Every member of this interface ends in property, so such calls never reach the handler, even
    // with an unknown member name.
    if (interface == propertiesInterface)
        return property(call);
    // D-Bus lets a caller leave the interface out. Such a call goes to the handler only, since the
    // standard interfaces above are matched by their full name.
    if (interface.isEmpty() || interface == m_interface) {
        QDBusMessage reply = m_handle(call);
        // An invalid message is the handler's way of saying it has no such method, and falls
        // through to the error below.
        if (reply.type() != QDBusMessage::InvalidMessage)
            return reply;
    }
    return call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
}

QDBusMessage DBusExportedObject::property(const QDBusMessage& call) const
{
    const QString member = call.member();
    const QList<QVariant> args = call.arguments();
    // The signature check has to come before args is indexed: "ss" guarantees two string
    // arguments. A Get with other arguments drops to UnknownMethod at the end.
    if (member == QLatin1String("Get") && hasSignature(call, QStringLiteral("ss"))) {
        if (args[0].toString() != m_interface)
            return call.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("No such interface"));
        const QVariantMap all = m_properties();
        const auto found = all.constFind(args[1].toString());
        if (found == all.constEnd())
            return call.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No such property"));
        // The QDBusVariant wrapper makes the reply carry the type "v" that Get promises; without
        // it the bare inner type, such as "s", would be sent.
        return call.createReply(QVariant::fromValue(QDBusVariant(*found)));
    }
    if (member == QLatin1String("GetAll") && hasSignature(call, QStringLiteral("s"))) {
        // An empty interface name asks for the properties of all interfaces, which here means this
        // one. A foreign name gets an empty map, where Get would answer with an error.
        if (args[0].toString() != m_interface && !args[0].toString().isEmpty())
            return call.createReply(QVariantMap());
        return call.createReply(m_properties());
    }
    if (member == QLatin1String("Set"))
        return call.createErrorReply(QDBusError::PropertyReadOnly, QStringLiteral("Read-only property"));
    return call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
}
