#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/UserClient.h"
#include "platform/linux/LinuxRoots.h"
#include "platform/linux/SysfsAttribute.h"
#include "platform/linux/SysfsDirectory.h"

// The sensor controller's user client, answered from the kernel's hwmon chips. The key
// table is built once: "#KEY" (ui32, the number of keys), "FNum" (ui8 , the number of
// fans, at most ten since a key holds one digit), "F{i}Ac"/"F{i}Mn"/"F{i}Mx" per fan, then one "flt " key per
// temperature, named by the class of sensor it measures (TC package, Tp core, Te efficiency core, Tg GPU, TH
// drive, TB battery, TA board and skin, TW wireless, Ts other chipset, Tm memory) and
// numbered within its class. Chips are taken in the order of their device path, then
// name, so that the keys do not move with the kernel's hwmonN numbering. Every value is read
// from sysfs anew; a key that is unknown or cannot be read answers with a non-zero result.
class EmulatedSmc final : public UserClient {
public:
    // The result byte for a key the table does not hold.
    static constexpr uint8_t keyNotFoundResult = 0x84;
    // The result byte for a key whose sensor cannot be read right now.
    static constexpr uint8_t readFailedResult = 0x85;
    // The result byte for a command other than the three the controller knows.
    static constexpr uint8_t unknownCommandResult = 0x86;
    // The return code for a call that is not a controller exchange (other selector or size).
    static constexpr int32_t invalidCallReturn = -22;
    static constexpr uint32_t structMethodSelector = 2;

    // The controller of the machine's hwmon chips; null when there is no hwmon chip.
    static std::unique_ptr<EmulatedSmc> open(const LinuxRoots& roots);

    int32_t callStructMethod(
        uint32_t selector, std::span<const std::byte> input, std::span<std::byte> output) override;

    // The keys in table order.
    std::vector<std::string> keys() const;

    // The class prefix of a temperature sensor of chip `chip` labelled `label` (empty when
    // unlabelled). `efficiencyCores` are the core numbers of a hybrid processor's
    // efficiency cores, as its coretemp labels count them.
    static std::string_view classPrefix(
        std::string_view chip, std::string_view label, const std::set<int>& efficiencyCores);

private:
    struct Entry {
        uint32_t code = 0;
        uint32_t dataType = 0;
        uint32_t dataSize = 0;
        // A value read from sysfs, divided by `divisor`.
        std::optional<SysfsAttribute> attribute;
        double divisor = 1;
        // A value fixed when the table is built (the key and fan counts).
        uint32_t constant = 0;
    };

    EmulatedSmc() = default;
    static Entry sensorEntry(std::string_view key, SysfsAttribute attribute, double divisor);
    void add(Entry entry);
    // The value bytes of an entry; nothing when its sensor cannot be read.
    static bool readValue(Entry& entry, std::span<std::byte> bytes);

    std::vector<Entry> m_entries;
    std::unordered_map<uint32_t, std::size_t> m_indexByCode;
};
