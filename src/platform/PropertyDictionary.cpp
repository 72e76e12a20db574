/*
 * Stores typed values by key and reads them back without converting between types. Setters wrap a
 * value in the variant and replace what the key held; getters go through find, which yields a
 * pointer only when both key and type match. Numbers keep the form they were made from and are
 * converted only when read. Nested dictionaries are held by shared pointer to const, so copies of
 * a dictionary share them.
 */
#include "platform/PropertyDictionary.h"

PropertyNumber PropertyNumber::fromInt(int64_t value)
{
    PropertyNumber n;
    n.m_value = value;
    return n;
}

PropertyNumber PropertyNumber::fromUInt(uint64_t value)
{
    PropertyNumber n;
    n.m_value = value;
    return n;
}

PropertyNumber PropertyNumber::fromDouble(double value)
{
    PropertyNumber n;
    n.m_value = value;
    return n;
}

double PropertyNumber::doubleValue() const
{
    return std::visit([](auto v) { return static_cast<double>(v); }, m_value);
}

namespace {

// Truncates toward zero; values outside the target's range saturate instead of being undefined.
template<typename T> T truncated(double v)
{
    // Only NaN differs from itself; it becomes 0.
    if (!(v == v))
        return 0;
    if (v <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The maximum of a 64-bit type rounds up to a power of two as a double (2^63 for int64_t), so
    // >= is needed: a value equal to it no longer fits and the cast would be undefined.
    if (v >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

} // namespace

int64_t PropertyNumber::int64Value() const
{
    if (const auto* d = std::get_if<double>(&m_value))
        return truncated<int64_t>(*d);
    if (const auto* u = std::get_if<uint64_t>(&m_value))
        return static_cast<int64_t>(*u);
    return std::get<int64_t>(m_value);
}

uint64_t PropertyNumber::uint64Value() const
{
    if (const auto* d = std::get_if<double>(&m_value)) {
        // Goes through the signed type to keep the bit pattern: -1.5 truncates to -1 and becomes
        // 2^64 - 1, whereas truncating straight to unsigned would give 0.
        if (*d < 0)
            return static_cast<uint64_t>(truncated<int64_t>(*d));
        return truncated<uint64_t>(*d);
    }
    if (const auto* i = std::get_if<int64_t>(&m_value))
        return static_cast<uint64_t>(*i);
    return std::get<uint64_t>(m_value);
}

PropertyDictionary& PropertyDictionary::set(const QString& key, QString value)
{
    m_values[key] = std::move(value);
    return *this;
}

// Without this overload a string literal would pick the bool one, since pointer to bool is a
// built-in conversion and beats the one to QString.
PropertyDictionary& PropertyDictionary::set(const QString& key, const char* value)
{
    m_values[key] = QString::fromUtf8(value);
    return *this;
}

PropertyDictionary& PropertyDictionary::set(const QString& key, bool value)
{
    m_values[key] = value;
    return *this;
}

PropertyDictionary& PropertyDictionary::set(const QString& key, PropertyNumber value)
{
    m_values[key] = value;
    return *this;
}

PropertyDictionary& PropertyDictionary::set(const QString& key, PropertyDictionary value)
{
    m_values[key] = std::make_shared<const PropertyDictionary>(std::move(value));
    return *this;
}

PropertyDictionary& PropertyDictionary::setOpaque(const QString& key)
{
    m_values[key] = Opaque {};
    return *this;
}

template<typename T> static const T* find(const std::map<QString, PropertyDictionary::Value>& values, const QString& key)
{
    const auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

std::optional<QString> PropertyDictionary::string(const QString& key) const
{
    if (const auto* v = find<QString>(m_values, key))
        return *v;
    return std::nullopt;
}

std::optional<bool> PropertyDictionary::boolean(const QString& key) const
{
    if (const auto* v = find<bool>(m_values, key))
        return *v;
    return std::nullopt;
}

std::optional<PropertyNumber> PropertyDictionary::number(const QString& key) const
{
    if (const auto* v = find<PropertyNumber>(m_values, key))
        return *v;
    return std::nullopt;
}

std::optional<PropertyDictionary> PropertyDictionary::dictionary(const QString& key) const
{
    // The second test guards against a stored null pointer; the caller gets a copy.
    if (const auto* v = find<std::shared_ptr<const PropertyDictionary>>(m_values, key); v && *v)
        return **v;
    return std::nullopt;
}

// Compares nested dictionaries by content, where the variant's own comparison would compare their
// pointers. Both maps are sorted by key, so walking them in step pairs equal keys.
bool PropertyDictionary::operator==(const PropertyDictionary& other) const
{
    if (m_values.size() != other.m_values.size())
        return false;
    for (auto a = m_values.begin(), b = other.m_values.begin(); a != m_values.end(); ++a, ++b) {
        // Equal indexes mean equal types, which the std::get below relies on.
        if (a->first != b->first || a->second.index() != b->second.index())
            return false;
        if (const auto* da = std::get_if<std::shared_ptr<const PropertyDictionary>>(&a->second)) {
            const auto& db = std::get<std::shared_ptr<const PropertyDictionary>>(b->second);
            // If either pointer is null, they are equal only when both are.
            if (!*da || !db ? *da != db : !(**da == *db))
                return false;
        } else if (a->second != b->second) {
            // Numbers also compare by stored form, so fromInt(1) differs from fromUInt(1).
            return false;
        }
    }
    return true;
}
