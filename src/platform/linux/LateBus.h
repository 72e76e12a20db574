#pragma once

#include <QDBusConnection>

#include <functional>

// The bus a backend follows services on, which may answer only after the backend was made:
// LinuxBuses hides a bus that is silent at start and announces it once it answers. The backend's
// subscription runs once, with the first connected bus: the one it was made with, or the one a
// later attach() brings.
class LateBus {
public:
    explicit LateBus(QDBusConnection bus);

    // Runs `subscribe` now when the bus is connected, else on the attach() that connects it.
    void whenConnected(std::function<void()> subscribe);
    // Takes up a bus that answered only after creation; nothing when one is in use already.
    void attach(QDBusConnection bus);

    QDBusConnection& connection() { return m_connection; }
    QDBusConnection* operator->() { return &m_connection; }
    bool isConnected() const { return m_connection.isConnected(); }

private:
    QDBusConnection m_connection;
    std::function<void()> m_subscribe;
};
