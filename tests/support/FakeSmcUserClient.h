/*
 * Simulates the controller's struct-call protocol over a list of keys. Each call decodes the input
 * into lastInput, and its command byte chooses between describing a key, reading its bytes and
 * naming the key at an index. Failure shows at two levels: a nonzero return code leaves the output
 * untouched, while a key's failure returns 0 and sets the result inside the answer. Connections
 * forward to the one table, so they share its counters and see later changes to keys.
 */
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/SMCKeyData.h"
#include "platform/UserClient.h"

// A sensor controller scripted as a key table: each key has a type, value bytes and the
// exchanges that fail for it. Key indices follow the order keys were added. The test keeps
// the table; opener() hands the code under test a connection to it.
class FakeSmcUserClient final : public UserClient {
public:
    struct Key {
        std::string name;
        std::string type;
        std::vector<uint8_t> bytes;
        // Set it to report a size that differs from the bytes a read delivers.
        uint32_t dataSize = 0; // 0: the number of bytes
        bool infoFails = false;
        bool readFails = false;
    };

    FakeSmcUserClient& add(std::string name, std::string type, std::vector<uint8_t> bytes)
    {
        keys.push_back({std::move(name), std::move(type), std::move(bytes)});
        return *this;
    }
    FakeSmcUserClient& addFlt(std::string name, float value)
    {
        // Stored low byte first: 1.0f has the bits 0x3F800000 and becomes 00 00 80 3F.
        const auto bits = std::bit_cast<uint32_t>(value);
        return add(std::move(name), "flt ",
            {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
                static_cast<uint8_t>(bits >> 24)});
    }
    FakeSmcUserClient& addSp78(std::string name, double value)
    {
        // Fixed point with 8 fraction bits, high byte first: 42.5 * 256 is 10880, or 0x2A80,
        // stored as 2A 80. Going through int16_t keeps negatives defined: -1.5 gives -384, stored
        // as FE 80.
        const auto raw = static_cast<uint16_t>(static_cast<int16_t>(value * 256));
        return add(std::move(name), "sp78", {static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw)});
    }
    FakeSmcUserClient& addUi8(std::string name, uint8_t value)
    {
        return add(std::move(name), "ui8 ", {value});
    }
    FakeSmcUserClient& addUi32(std::string name, uint32_t value)
    {
        // High byte first, the reverse of addFlt: 258 becomes 00 00 01 02.
        return add(std::move(name), "ui32",
            {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
    }
    // "#KEY" with the number of keys in the table once all are added (the key itself included).
    FakeSmcUserClient& addKeyCount() { return addUi32("#KEY", static_cast<uint32_t>(keys.size() + 1)); }

    // With duplicate names the first one added wins. The pointer leads into keys, so adding
    // another key may invalidate it.
    Key* find(const std::string& name)
    {
        const auto it
            = std::find_if(keys.begin(), keys.end(), [&name](const Key& key) { return key.name == name; });
        return it == keys.end() ? nullptr : &*it;
    }
    void setValue(const std::string& name, float value)
    {
        const auto bits = std::bit_cast<uint32_t>(value);
        // Writes the addFlt byte order and leaves the key's type alone, so it suits keys of type
        // "flt ".
        find(name)->bytes = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    }

    int32_t callStructMethod(
        uint32_t selector, std::span<const std::byte> input, std::span<std::byte> output) override
    {
        // Counting and recording come before any refusal, so failed calls are in calls and inputs
        // as well.
        ++calls;
        lastInput = SMCKeyData::fromRaw(input);
        inputs.push_back(lastInput);
        // Fails every exchange until the test sets it back to 0.
        if (returnCode != 0)
            return returnCode;
        if (selector != 2 || input.size() != SMCKeyData::size || output.size() != SMCKeyData::size)
            return -1;
        SMCKeyData answer;
        const auto keyNamed = [this](uint32_t code) -> Key* {
            const auto chars = SMCKeyData::unpackCode(code);
            return find(std::string(chars.data(), chars.size()));
        };
        switch (lastInput.data8()) {
        case SMCKeyData::keyInfoCommand: {
            ++infoCalls;
            Key* key = keyNamed(lastInput.key());
            if (!key || key->infoFails) {
                // The key's failure travels in the answer; the call itself still returns 0, so a
                // caller has to check both.
                answer.setResult(0x84);
                break;
            }
            const auto size = key->dataSize != 0 ? key->dataSize : static_cast<uint32_t>(key->bytes.size());
            answer.setKeyInfo({size, SMCKeyData::packCode(key->type), 0, 0, 0, 0});
            break;
        }
        case SMCKeyData::readKeyCommand: {
            const auto chars = SMCKeyData::unpackCode(lastInput.key());
            // Noted before the lookup, so reads also lists keys that are missing or scripted to
            // fail.
            reads.emplace_back(chars.data(), chars.size());
            Key* key = keyNamed(lastInput.key());
            if (!key || key->readFails) {
                answer.setResult(0x84);
                break;
            }
            auto bytes = answer.bytes();
            // Stops at the shorter of the two, so a long scripted value is cut to the answer's
            // room and a short one leaves the rest as it was.
            for (std::size_t i = 0; i < key->bytes.size() && i < bytes.size(); ++i)
                bytes[i] = std::byte {key->bytes[i]};
            break;
        }
        case SMCKeyData::keyFromIndexCommand: {
            ++indexCalls;
            const uint32_t index = lastInput.data32();
            // Indices start at 0, so with three keys index 3 already fails. A failing index
            // affects only this command; the key can still be read by name.
            if (index >= keys.size() || failingIndices.contains(index)) {
                answer.setResult(0x84);
                break;
            }
            answer.setKey(SMCKeyData::packCode(keys[index].name));
            break;
        }
        default:
            answer.setResult(0x86);
        }
        std::copy(answer.raw().begin(), answer.raw().end(), output.begin());
        return 0;
    }

    // A connection to this table for Registry::openUserClient.
    std::function<std::unique_ptr<UserClient>()> opener()
    {
        // Captures the table by pointer, so the table must outlive this function and each
        // connection it makes.
        return [this] { return std::make_unique<Connection>(*this); };
    }

    std::vector<Key> keys;
    std::set<uint32_t> failingIndices;
    int32_t returnCode = 0;

    int calls = 0;
    int infoCalls = 0;
    int indexCalls = 0;
    std::vector<std::string> reads;
    SMCKeyData lastInput;
    std::vector<SMCKeyData> inputs;

private:
    class Connection final : public UserClient {
    public:
        explicit Connection(FakeSmcUserClient& table)
            : m_table(table)
        {
        }
        int32_t callStructMethod(
            uint32_t selector, std::span<const std::byte> input, std::span<std::byte> output) override
        {
            return m_table.callStructMethod(selector, input, output);
        }

    private:
        FakeSmcUserClient& m_table;
    };
};
