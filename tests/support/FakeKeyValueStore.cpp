/*
 * Looks values up in a hash, where a missing key gives nothing but a stored empty value is still a
 * value.
 */
#include "FakeKeyValueStore.h"

std::optional<QByteArray> FakeKeyValueStore::data(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

bool FakeKeyValueStore::setData(const QString& key, const QByteArray& value)
{
    if (m_failWrites)
        return false;
    m_values.insert(key, value);
    // Saving an identical value again counts too.
    ++m_writes;
    return true;
}

void FakeKeyValueStore::seed(const QString& key, const QByteArray& value)
{
    m_values.insert(key, value);
}
