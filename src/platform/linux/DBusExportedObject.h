#pragma once

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// One object the program puts on a bus with one interface of its own, answering every call
// itself: the interface's methods through `handle`, its properties (read-only) from
// `properties`, and the standard Introspectable, Properties and Peer interfaces. A call it does
// not know gets an error back; nothing a peer sends is logged.
class DBusExportedObject final : public QDBusVirtualObject {
public:
    // Answers a call of the interface: the reply or an error; a message of no kind (the default
    // QDBusMessage) for a method the interface does not have.
    using Handler = std::function<QDBusMessage(const QDBusMessage&)>;
    using Properties = std::function<QVariantMap()>;

    // `introspection` is the interface's <interface> element.
    DBusExportedObject(QString interface, QString introspection, Handler handle, Properties properties);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // The errors hosts are sent.
    static QDBusMessage invalidArgs(const QDBusMessage& call, const QString& text);

private:
    QDBusMessage answer(const QDBusMessage& call) const;
    QDBusMessage property(const QDBusMessage& call) const;

    QString m_interface;
    QString m_introspection;
    Handler m_handle;
    Properties m_properties;
};
