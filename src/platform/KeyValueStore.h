#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A small persistent store of byte values by key; the settings keep their one record in it.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // The value under `key`; absent when there is none or it cannot be read.
    virtual std::optional<QByteArray> data(const QString& key) const = 0;

    // Replaces the value under `key` as a whole. False when it could not be written, in which
    // case the previous value is still there.
    virtual bool setData(const QString& key, const QByteArray& value) = 0;
};
