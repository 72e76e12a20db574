#pragma once

#include "platform/KeyValueStore.h"

#include <QHash>

// Values kept in memory only: settings that must not touch the user's configuration.
class MemoryKeyValueStore final : public KeyValueStore {
public:
    std::optional<QByteArray> data(const QString& key) const override;
    bool setData(const QString& key, const QByteArray& value) override;

private:
    QHash<QString, QByteArray> m_values;
};
