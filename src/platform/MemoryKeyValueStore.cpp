/*
 * Keeps values in a hash owned by the object, so they are gone when the store is destroyed.
 */
#include "platform/MemoryKeyValueStore.h"

std::optional<QByteArray> MemoryKeyValueStore::data(const QString& key) const
{
    const auto it = m_values.constFind(key);
    return it == m_values.cend() ? std::nullopt : std::optional<QByteArray>(*it);
}

bool MemoryKeyValueStore::setData(const QString& key, const QByteArray& value)
{
    m_values.insert(key, value);
    return true;
}
