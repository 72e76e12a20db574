#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/SMCKeyDataKeyInfo.h"

// The 80-byte record exchanged with the sensor controller ("AppleSMC"), kept as bytes in
// its wire layout: each field sits at a fixed offset in little-endian order, so nothing
// depends on how a compiler pads a struct or on the host's byte order.
//
//   0 key (u32)          4..27 version and power-limit groups (sent as zero)
//  28 keyInfo.dataSize   32 keyInfo.dataType   36 keyInfo.dataAttributes   37..39 pads
//  40 result             41 status             42 data8 (command)          43 pad
//  44 data32 (index)     48..79 value bytes
class SMCKeyData {
public:
    static constexpr std::size_t size = 80;
    static constexpr std::size_t keyOffset = 0;
    static constexpr std::size_t dataSizeOffset = 28;
    static constexpr std::size_t dataTypeOffset = 32;
    static constexpr std::size_t dataAttributesOffset = 36;
    static constexpr std::size_t resultOffset = 40;
    static constexpr std::size_t statusOffset = 41;
    static constexpr std::size_t data8Offset = 42;
    static constexpr std::size_t data32Offset = 44;
    static constexpr std::size_t bytesOffset = 48;
    static constexpr std::size_t bytesSize = 32;

    // Commands carried in data8.
    static constexpr uint8_t readKeyCommand = 5;
    static constexpr uint8_t keyFromIndexCommand = 8;
    static constexpr uint8_t keyInfoCommand = 9;

    // A four-character code: the first byte in the most significant place. Fewer than four
    // bytes give a smaller code, not a padded one.
    static constexpr uint32_t packCode(std::string_view text)
    {
        uint32_t code = 0;
        for (std::size_t i = 0; i < text.size() && i < 4; ++i)
            code = (code << 8) | static_cast<uint8_t>(text[i]);
        return code;
    }

    // The four bytes of a code, most significant first.
    static constexpr std::array<char, 4> unpackCode(uint32_t code)
    {
        return {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
            static_cast<char>(code)};
    }

    // Copies the first `size` bytes of `raw`; missing bytes stay zero.
    static SMCKeyData fromRaw(std::span<const std::byte> raw)
    {
        SMCKeyData data;
        for (std::size_t i = 0; i < raw.size() && i < size; ++i)
            data.m_raw[i] = raw[i];
        return data;
    }

    uint32_t key() const { return load32(keyOffset); }
    void setKey(uint32_t code) { store32(keyOffset, code); }

    SMCKeyDataKeyInfo keyInfo() const
    {
        return {load32(dataSizeOffset), load32(dataTypeOffset), load8(dataAttributesOffset),
            load8(dataAttributesOffset + 1), load8(dataAttributesOffset + 2),
            load8(dataAttributesOffset + 3)};
    }
    void setKeyInfo(const SMCKeyDataKeyInfo& info)
    {
        store32(dataSizeOffset, info.dataSize);
        store32(dataTypeOffset, info.dataType);
        store8(dataAttributesOffset, info.dataAttributes);
        store8(dataAttributesOffset + 1, info.pad1);
        store8(dataAttributesOffset + 2, info.pad2);
        store8(dataAttributesOffset + 3, info.pad3);
    }
    void setDataSize(uint32_t dataSize) { store32(dataSizeOffset, dataSize); }

    uint8_t result() const { return load8(resultOffset); }
    void setResult(uint8_t result) { store8(resultOffset, result); }
    uint8_t data8() const { return load8(data8Offset); }
    void setData8(uint8_t command) { store8(data8Offset, command); }
    uint32_t data32() const { return load32(data32Offset); }
    void setData32(uint32_t index) { store32(data32Offset, index); }

    std::span<const std::byte, bytesSize> bytes() const
    {
        return std::span<const std::byte, size>(m_raw).subspan<bytesOffset, bytesSize>();
    }
    std::span<std::byte, bytesSize> bytes()
    {
        return std::span<std::byte, size>(m_raw).subspan<bytesOffset, bytesSize>();
    }

    std::span<const std::byte, size> raw() const { return m_raw; }
    std::span<std::byte, size> raw() { return m_raw; }

    bool operator==(const SMCKeyData&) const = default;

private:
    uint8_t load8(std::size_t offset) const { return std::to_integer<uint8_t>(m_raw[offset]); }
    void store8(std::size_t offset, uint8_t value) { m_raw[offset] = std::byte {value}; }
    uint32_t load32(std::size_t offset) const
    {
        return static_cast<uint32_t>(load8(offset)) | static_cast<uint32_t>(load8(offset + 1)) << 8
            | static_cast<uint32_t>(load8(offset + 2)) << 16 | static_cast<uint32_t>(load8(offset + 3)) << 24;
    }
    void store32(std::size_t offset, uint32_t value)
    {
        for (std::size_t i = 0; i < 4; ++i)
            m_raw[offset + i] = std::byte {static_cast<uint8_t>(value >> (8 * i))};
    }

    std::array<std::byte, size> m_raw {};
};
