#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringView>

#include "models/FanReading.h"
#include "models/TemperatureSensor.h"
#include "platform/Registry.h"
#include "platform/SMCKeyData.h"
#include "platform/SMCKeyDataKeyInfo.h"
#include "platform/UserClient.h"

// Speaks to the sensor controller ("AppleSMC") through its user client: reads key
// information and values, finds once which temperature keys and how many fans the machine
// has, and turns them into sensor and fan records. Owned by the thermal collector; after
// open() only the collector queue calls it, one call at a time.
class SMCClient {
public:
    // The value bytes of a key and the type they are in.
    struct KeyBytes {
        std::vector<uint8_t> bytes;
        QString dataType;

        bool operator==(const KeyBytes&) const = default;
    };

    // A temperature key kept by the scan, with the information read for it then.
    struct CachedKey {
        QString key;
        SMCKeyDataKeyInfo info;

        bool operator==(const CachedKey&) const = default;
    };

    struct CallResult {
        int32_t returnCode = 0;
        SMCKeyData output;
    };

    static constexpr uint32_t kKernelIndexSMC = 2;
    static constexpr uint8_t kSMCReadKey = SMCKeyData::readKeyCommand;
    static constexpr uint8_t kSMCGetKeyFromIndex = SMCKeyData::keyFromIndexCommand;
    static constexpr uint8_t kSMCGetKeyInfo = SMCKeyData::keyInfoCommand;

    // Keys the scan never keeps.
    static constexpr std::array<std::string_view, 9> ignoredSMCKeys {
        "TNSz", "TNLc", "TNVn", "TVMD", "TPDF", "TRDF", "TTDF", "TfCE", "TfCF"};

    // Probed in this order when the scan keeps no key.
    static constexpr std::array<std::string_view, 50> fallbackTemperatureKeys {"Tp00", "Tp01", "Tp04", "Tp05",
        "Tp08", "Tp09", "Tp0C", "Tp0D", "Tp0H", "Tp0L", "Tp0P", "Tp0T", "Tp0X", "Tp0b", "Tp0f", "Tp0j",
        "Te05", "Te0S", "Te09", "Te0H", "Tg05", "Tg08", "Tg0C", "Tg0D", "Tg0L", "Tg0T", "Tg0f", "Tg0j",
        "TH0a", "TH0b", "TH0x", "TN00", "TN01", "TB0T", "TB1T", "TB2T", "Ts0P", "Ts1P", "TW0P", "TVS0",
        "TVD0", "TC0P", "TC0D", "TC0E", "TC0F", "TCXC", "TG0D", "TG0P", "Tm0P", "TA0P"};

    // Keys named as the body or the surroundings.
    static constexpr std::array<std::string_view, 17> ambientSMCKeys {"Ts0P", "Ts1P", "Ts2P", "Ts0S", "Ts1S",
        "Ts2S", "TA0P", "TA1P", "Ta0P", "TaLC", "TaRC", "TaLP", "TaRP", "Tm0P", "TW0P", "TW0p", "TVS0"};

    explicit SMCClient(Registry& registry);
    SMCClient(const SMCClient&) = delete;
    SMCClient& operator=(const SMCClient&) = delete;

    // Connects to the first "AppleSMC" service; success shows in isOpen().
    void open();
    bool isOpen() const { return m_isOpen; }

    // The return code of an exchange asked of a client that is not open.
    static constexpr int32_t notOpenReturn = -1;

    CallResult callSMC(const SMCKeyData& input);
    std::optional<SMCKeyDataKeyInfo> readKeyInfo(uint32_t code);
    std::optional<KeyBytes> readKeyBytes(
        const QString& key, const std::optional<SMCKeyDataKeyInfo>& knownInfo);

    // The one-time discovery of the temperature keys and the fan count.
    void scanKeysIfNeeded();
    std::vector<TemperatureSensor> readTemperatures();
    std::vector<FanReading> readFans();

    // The first four bytes of the key's UTF-8 form, the first in the most significant place.
    static uint32_t fourCharCode(QStringView key);

    const std::vector<CachedKey>& cachedTempKeys() const { return m_cachedTempKeys; }
    int cachedFanCount() const { return m_cachedFanCount; }
    bool hasScannedKeys() const { return m_hasScannedKeys; }

private:
    static bool succeeded(const CallResult& call)
    {
        return call.returnCode == 0 && call.output.result() == 0;
    }
    std::optional<double> readNumber(const QString& key);

    Registry& m_registry;
    std::unique_ptr<UserClient> m_connection;
    bool m_isOpen = false;
    std::vector<CachedKey> m_cachedTempKeys;
    int m_cachedFanCount = 0;
    bool m_hasScannedKeys = false;
};
