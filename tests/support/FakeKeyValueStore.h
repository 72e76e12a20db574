#pragma once

#include "platform/KeyValueStore.h"

#include <QHash>

// Values in memory; counts the writes so tests can check how often something was saved.
class FakeKeyValueStore final : public KeyValueStore {
public:
    std::optional<QByteArray> data(const QString& key) const override;
    bool setData(const QString& key, const QByteArray& value) override;

    // Puts a value in place without counting it as a write.
    void seed(const QString& key, const QByteArray& value);

    // Successful writes so far.
    int writeCount() const { return m_writes; }
    // While set, every write fails and changes nothing.
    void setFailWrites(bool fail) { m_failWrites = fail; }

private:
    QHash<QString, QByteArray> m_values;
    int m_writes = 0;
    bool m_failWrites = false;
};
