#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include <QString>

// A number of a property dictionary, as the system stored it. The accessors convert
// the way the readers expect: a floating value truncates toward zero for the integer
// views, an integer widens for the floating view.
class PropertyNumber {
public:
    PropertyNumber() = default;
    static PropertyNumber fromInt(int64_t value);
    static PropertyNumber fromUInt(uint64_t value);
    static PropertyNumber fromDouble(double value);

    double doubleValue() const;
    int64_t int64Value() const; // an unsigned value is taken as its bit pattern
    uint64_t uint64Value() const; // a negative value is taken as its bit pattern
    bool isFloating() const { return std::holds_alternative<double>(m_value); }

    bool operator==(const PropertyNumber&) const = default;

private:
    std::variant<int64_t, uint64_t, double> m_value {int64_t {0}};
};

// A dictionary of typed values read from the system (power sources, hardware
// registry entries). Each getter answers only for its own type: a value of any other
// type counts as absent, and a Boolean is never a number.
class PropertyDictionary {
public:
    // A value of a type the readers never ask for (raw data, arrays).
    struct Opaque {
        bool operator==(const Opaque&) const = default;
    };
    using Value = std::variant<QString, bool, PropertyNumber, std::shared_ptr<const PropertyDictionary>, Opaque>;

    PropertyDictionary& set(const QString& key, QString value);
    PropertyDictionary& set(const QString& key, const char* value);
    PropertyDictionary& set(const QString& key, bool value);
    PropertyDictionary& set(const QString& key, PropertyNumber value);
    PropertyDictionary& set(const QString& key, PropertyDictionary value);
    PropertyDictionary& setOpaque(const QString& key);

    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<PropertyNumber> number(const QString& key) const;
    std::optional<PropertyDictionary> dictionary(const QString& key) const;
    bool contains(const QString& key) const { return m_values.contains(key); }
    bool isEmpty() const { return m_values.empty(); }

    bool operator==(const PropertyDictionary& other) const;

private:
    std::map<QString, Value> m_values;
};
