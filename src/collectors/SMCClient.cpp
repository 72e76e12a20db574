/*
 * Reads temperatures and fan speeds through the AppleSMC user client. open() has to come first:
 * without a connection both readers return empty lists. The first reading runs one scan that
 * caches the fan count and the temperature keys worth asking for, together with their key info,
 * and later readings go through that cache. Reading a key means asking for its info, unless
 * already known, and then for its bytes, which ThermalCollector decodes according to the type
 * text.
 */
#include "collectors/SMCClient.h"

#include <algorithm>
#include <cmath>

#include <QByteArray>
#include <QLatin1StringView>

#include "collectors/ThermalCollector.h"
#include "models/NumberText.h"

namespace {

QString codeText(uint32_t code)
{
    // The type tests and the decoder work on text, so numeric codes are unpacked here;
    // fourCharCode() goes the other way.
    const auto chars = SMCKeyData::unpackCode(code);
    return QString::fromUtf8(chars.data(), static_cast<qsizetype>(chars.size()));
}

QString fanKey(int index, const char* suffix)
{
    // Index 0 with "Ac" gives "F0Ac". The fan count is at most 8, so the index is one digit and
    // the key keeps its four characters.
    return QStringLiteral("F") + NumberText::integer(index) + QLatin1StringView(suffix);
}

QString fanName(int count, int index)
{
    if (count == 1)
        return QStringLiteral("主风扇");
    if (count == 2)
        return index == 0 ? QStringLiteral("左侧风扇") : QStringLiteral("右侧风扇");
    return QStringLiteral("风扇 ") + NumberText::integer(index + 1);
}

} // namespace

SMCClient::SMCClient(Registry& registry)
    : m_registry(registry)
{
}

void SMCClient::open()
{
    // A null connection is a normal outcome and leaves the client closed.
    m_connection = m_registry.openUserClient("AppleSMC");
    m_isOpen = m_connection != nullptr;
}

SMCClient::CallResult SMCClient::callSMC(const SMCKeyData& input)
{
    CallResult call;
    if (!m_connection) {
        call.returnCode = notOpenReturn;
        return call;
    }
    call.returnCode = m_connection->callStructMethod(kKernelIndexSMC, input.raw(), call.output.raw());
    return call;
}

std::optional<SMCKeyDataKeyInfo> SMCClient::readKeyInfo(uint32_t code)
{
    SMCKeyData input;
    input.setKey(code);
    input.setData8(kSMCGetKeyInfo);
    const CallResult call = callSMC(input);
    if (!succeeded(call))
        return std::nullopt;
    const SMCKeyDataKeyInfo info = call.output.keyInfo();
    // A key without data has nothing to read, so it is treated like a key that could not be looked
    // up.
    if (info.dataSize == 0)
        return std::nullopt;
    return info;
}

std::optional<SMCClient::KeyBytes> SMCClient::readKeyBytes(
    const QString& key, const std::optional<SMCKeyDataKeyInfo>& knownInfo)
{
    if (!m_isOpen)
        return std::nullopt;
    const uint32_t code = fourCharCode(key);
    // Info cached by the scan saves one of the two calls. It is needed in any case, because the
    // read request must state the data size and the result carries the type.
    const std::optional<SMCKeyDataKeyInfo> info = knownInfo ? knownInfo : readKeyInfo(code);
    if (!info)
        return std::nullopt;

    SMCKeyData input;
    input.setKey(code);
    input.setDataSize(info->dataSize);
    input.setData8(kSMCReadKey);
    const CallResult call = callSMC(input);
    if (!succeeded(call))
        return std::nullopt;

    const auto valueBytes = call.output.bytes();
    // The size comes from the reply, so it is limited to the bytes the reply structure really
    // holds.
    const std::size_t count = std::min<std::size_t>(info->dataSize, valueBytes.size());
    KeyBytes result;
    result.bytes.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        result.bytes.push_back(std::to_integer<uint8_t>(valueBytes[i]));
    result.dataType = codeText(info->dataType);
    return result;
}

std::optional<double> SMCClient::readNumber(const QString& key)
{
    const auto value = readKeyBytes(key, std::nullopt);
    if (!value)
        return std::nullopt;
    return ThermalCollector::decodeSMCNumericValue(value->bytes, value->dataType);
}

void SMCClient::scanKeysIfNeeded()
{
    if (!m_isOpen || m_hasScannedKeys)
        return;
    // Set first, so that a scan that finds nothing is not repeated.
    m_hasScannedKeys = true;

    if (const auto fans = readNumber(QStringLiteral("FNum"))) {
        // Compared as a double before any conversion: however large or small the value, the
        // count stays within 0...8.
        const double whole = std::trunc(*fans);
        m_cachedFanCount = whole >= 8 ? 8 : whole < 1 ? 0 : static_cast<int>(whole);
    }

    const auto keyCount = readNumber(QStringLiteral("#KEY"));
    // A count outside this range skips the walk, leaving the cache empty for the fallback keys
    // below.
    if (keyCount && *keyCount > 0 && *keyCount < 10000) {
        const auto count = static_cast<uint32_t>(*keyCount);
        std::vector<CachedKey> kept;
        std::vector<CachedKey> primary;
        for (uint32_t index = 0; index < count; ++index) {
            SMCKeyData input;
            input.setData8(kSMCGetKeyFromIndex);
            input.setData32(index);
            const CallResult call = callSMC(input);
            if (!succeeded(call))
                continue;
            const uint32_t code = call.output.key();
            const QString key = codeText(code);
            // The name test comes first because it needs no further call; each key that passes
            // costs two more, one for its info and one for its value.
            if (!key.startsWith(u'T') || ThermalCollector::isIgnoredSMCKey(key))
                continue;
            const auto info = readKeyInfo(code);
            if (!info)
                continue;
            const QString type = codeText(info->dataType);
            // Type codes are four characters long, hence the space that ends "flt ".
            if (type != u"flt " && type != u"sp78")
                continue;
            const auto value = readKeyBytes(key, info);
            if (!value)
                continue;
            const auto celsius = ThermalCollector::decodeSMCNumericValue(value->bytes, value->dataType);
            if (!celsius || !ThermalCollector::isPlausibleTemperature(*celsius))
                continue;
            // Only keys that gave a plausible temperature just now are kept, so one that reads
            // implausibly during the scan stays out of later readings.
            kept.push_back({key, *info});
            if (ThermalCollector::isPrimaryHardwareSMCKey(key))
                primary.push_back({key, *info});
        }
        // The shorter primary list is used only if it covers the processor; otherwise all kept
        // keys are used, so that narrowing the list does not cost the processor sensors outside
        // it.
        const bool primaryHasCPU = std::any_of(primary.begin(), primary.end(), [](const CachedKey& cached) {
            return ThermalCollector::describeSMCKey(cached.key).second == SensorCategory::cpu;
        });
        m_cachedTempKeys = primaryHasCPU ? std::move(primary) : std::move(kept);
    }

    if (m_cachedTempKeys.empty()) {
        // These need only exist to be cached; whether their values make sense is checked at each
        // reading.
        for (const std::string_view fallback : fallbackTemperatureKeys) {
            if (const auto info = readKeyInfo(SMCKeyData::packCode(fallback)))
                m_cachedTempKeys.push_back({QLatin1StringView(fallback).toString(), *info});
        }
    }
}

std::vector<TemperatureSensor> SMCClient::readTemperatures()
{
    std::vector<TemperatureSensor> sensors;
    if (!m_isOpen)
        return sensors;
    scanKeysIfNeeded();
    sensors.reserve(m_cachedTempKeys.size());
    for (const CachedKey& cached : m_cachedTempKeys) {
        const auto value = readKeyBytes(cached.key, cached.info);
        if (!value)
            continue;
        const auto celsius = ThermalCollector::decodeSMCNumericValue(value->bytes, value->dataType);
        // Checked again on each reading, since a key that was plausible during the scan may not be
        // now. The sensor is then missing from this result but stays cached.
        if (!celsius || !ThermalCollector::isPlausibleTemperature(*celsius))
            continue;
        auto [name, category] = ThermalCollector::describeSMCKey(cached.key);
        sensors.push_back({
            .id = QStringLiteral("SMC:") + cached.key,
            .name = std::move(name),
            .category = category,
            .celsius = *celsius,
            .source = QStringLiteral("SMC"),
        });
    }
    return sensors;
}

std::vector<FanReading> SMCClient::readFans()
{
    std::vector<FanReading> fans;
    if (!m_isOpen)
        return fans;
    scanKeysIfNeeded();
    const int count = m_cachedFanCount;
    for (int index = 0; index < count; ++index) {
        const auto current = readNumber(fanKey(index, "Ac"));
        // A fan without a current speed is skipped, yet the others keep their index and name: if
        // fan 0 of two fails, fan 1 is still the right one.
        if (!current)
            continue;
        const double minimum = readNumber(fanKey(index, "Mn")).value_or(0);
        // An unreadable maximum becomes 6000, while one that reads as 0 is raised to 1000 below,
        // so the upper limit is never zero.
        const double maximum = readNumber(fanKey(index, "Mx")).value_or(6000);
        fans.push_back({
            .id = index,
            .name = fanName(count, index),
            .currentRPM = std::max(*current, 0.0),
            .minRPM = std::max(minimum, 0.0),
            .maxRPM = std::max(maximum, 1000.0),
        });
    }
    return fans;
}

uint32_t SMCClient::fourCharCode(QStringView key)
{
    // Kept in a local because the string_view points into its storage.
    const QByteArray utf8 = key.toUtf8();
    return SMCKeyData::packCode(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}
