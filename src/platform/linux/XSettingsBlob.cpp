/*
 * Parses the binary XSETTINGS data into one map of integers and one of strings, and answers
 * lookups from them. parse walks the blob once with a Reader, whose position only moves forward
 * and whose reads fail rather than pass the end. Any failure drops the whole set, so a caller
 * never sees half of it. Fields follow each other without offsets, so even unused ones must be
 * consumed to find the next. themePreference draws its answer from two of the settings.
 */
#include "platform/linux/XSettingsBlob.h"

#include <QtEndian>

#include <cstdint>

namespace {

// Reads the blob front to back; every read checks that what it takes is there.
class Reader {
public:
    Reader(QByteArrayView blob, bool bigEndian)
        : m_blob(blob)
        , m_bigEndian(bigEndian)
    {
    }

    bool skip(qsizetype bytes)
    {
        // Compares with what is left instead of adding to m_at, as the sum could overflow for a
        // huge count.
        if (bytes < 0 || bytes > m_blob.size() - m_at)
            return false;
        m_at += bytes;
        return true;
    }
    // The view borrows the blob's memory, which is why parse copies names and strings before it
    // stores them.
    std::optional<QByteArrayView> bytes(qsizetype count)
    {
        const qsizetype from = m_at;
        if (!skip(count))
            return std::nullopt;
        return m_blob.sliced(from, count);
    }
    // An unsigned number of the blob's byte order.
    template<typename Card> std::optional<Card> card()
    {
        const auto b = bytes(sizeof(Card));
        if (!b)
            return std::nullopt;
        return m_bigEndian ? qFromBigEndian<Card>(b->data()) : qFromLittleEndian<Card>(b->data());
    }
    // Text of `length` bytes padded to a multiple of four.
    std::optional<QByteArrayView> padded(std::uint32_t length)
    {
        // Compared as unsigned 64-bit numbers before the cast, which could turn a large length
        // negative where qsizetype has 32 bits.
        if (length > static_cast<std::uint64_t>(m_blob.size() - m_at))
            return std::nullopt;
        const auto text = bytes(static_cast<qsizetype>(length));
        // A length of 5 skips 3 more bytes. A length of 8 skips none, as the outer remainder turns
        // 4 into 0.
        if (!text || !skip((4 - static_cast<qsizetype>(length % 4)) % 4))
            return std::nullopt;
        return text;
    }
    qsizetype remaining() const { return m_blob.size() - m_at; }

private:
    QByteArrayView m_blob;
    bool m_bigEndian;
    qsizetype m_at = 0;
};

enum SettingType : std::uint8_t { integerType = 0, stringType = 1, colorType = 2 };

} // namespace

std::optional<XSettingsBlob> XSettingsBlob::parse(QByteArrayView blob)
{
    // The first byte gives the byte order, 1 for big-endian and 0 for little-endian, so it must be
    // known before any number is read.
    if (blob.isEmpty() || (blob.front() != 0 && blob.front() != 1))
        return std::nullopt;
    Reader reader(blob, blob.front() == 1);
    // The byte order and three unused bytes, then the serial of the whole set.
    if (!reader.skip(4) || !reader.card<std::uint32_t>())
        return std::nullopt;
    const std::optional<std::uint32_t> count = reader.card<std::uint32_t>();
    // Each setting takes at least twelve bytes: a count past that is a lie.
    if (!count || *count > static_cast<std::uint64_t>(reader.remaining() / 12))
        return std::nullopt;
    XSettingsBlob settings;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::optional<std::uint8_t> type = reader.card<std::uint8_t>();
        // One padding byte lies between the type and the name's length. If the type could not be
        // read, the blob is at its end and this skip fails too, so both can be tested together
        // below.
        const std::optional<std::uint16_t> nameLength
            = reader.skip(1) ? reader.card<std::uint16_t>() : std::nullopt;
        if (!type || !nameLength)
            return std::nullopt;
        const std::optional<QByteArrayView> name = reader.padded(*nameLength);
        // The serial of the setting's last change.
        if (!name || !reader.skip(4))
            return std::nullopt;
        switch (*type) {
        case integerType: {
            const std::optional<std::uint32_t> value = reader.card<std::uint32_t>();
            if (!value)
                return std::nullopt;
            // The bits are read unsigned and taken as signed: 0xffffffff becomes -1.
            settings.m_integers.insert(name->toByteArray(), static_cast<qint32>(*value));
            break;
        }
        case stringType: {
            const std::optional<std::uint32_t> length = reader.card<std::uint32_t>();
            const std::optional<QByteArrayView> value = length ? reader.padded(*length) : std::nullopt;
            if (!value)
                return std::nullopt;
            settings.m_strings.insert(name->toByteArray(), value->toByteArray());
            break;
        }
        case colorType:
            // Red, green, blue and alpha; no colour is asked for.
            if (!reader.skip(8))
                return std::nullopt;
            break;
        // The size of an unknown type's value is not known either, so the next setting could not
        // be found.
        default:
            return std::nullopt;
        }
    }
    return settings;
}

std::optional<qint32> XSettingsBlob::integer(const QByteArray& name) const
{
    const auto found = m_integers.constFind(name);
    return found != m_integers.cend() ? std::optional(*found) : std::nullopt;
}

std::optional<QByteArray> XSettingsBlob::string(const QByteArray& name) const
{
    const auto found = m_strings.constFind(name);
    return found != m_strings.cend() ? std::optional(*found) : std::nullopt;
}

DesktopColorScheme::Preference XSettingsBlob::themePreference() const
{
    // Only a value of 1 decides here. Zero or a missing setting does not mean light but leaves the
    // answer to the theme's name.
    if (integer(QByteArrayLiteral("Gtk/ApplicationPreferDarkTheme")).value_or(0) == 1)
        return DesktopColorScheme::Preference::dark;
    const QByteArray theme = string(QByteArrayLiteral("Net/ThemeName")).value_or(QByteArray()).trimmed();
    if (theme.isEmpty())
        return DesktopColorScheme::Preference::none;
    // Lower case first, so "Example-Dark" is dark as well; any other name that is not empty, even
    // "Darkish", counts as light.
    return theme.toLower().endsWith("-dark") ? DesktopColorScheme::Preference::dark
                                             : DesktopColorScheme::Preference::light;
}
