/*
 * Holds a connection and a callback, run by whichever of whenConnected() and attach() first finds
 * both present.
 */
#include "platform/linux/LateBus.h"

LateBus::LateBus(QDBusConnection bus)
    : m_connection(std::move(bus))
{
}

void LateBus::whenConnected(std::function<void()> subscribe)
{
    m_subscribe = std::move(subscribe);
    if (m_connection.isConnected())
        m_subscribe();
}

void LateBus::attach(QDBusConnection bus)
{
    if (m_connection.isConnected() || !bus.isConnected())
        return;
    // Swapped before the callback runs, because callbacks such as learnCapabilities() check
    // isConnected() and would return early.
    m_connection = std::move(bus);
    if (m_subscribe)
        m_subscribe();
}
