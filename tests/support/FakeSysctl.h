/*
 * Stores each value as raw bytes under its name or its number list and hands both kinds out
 * through deliver(), so they follow one length rule. The setters encode integers low byte first by
 * shifting, whatever the host's own order. Names and number lists are separate maps: a value set
 * by name can't be read by number unless the test adds it there too.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Sysctl.h"

// Named and numbered values scripted as raw bytes, with the exact-width rule of the real
// thing: an empty buffer asks for the length, a smaller one fails, a larger one takes the
// value at its start.
class FakeSysctl final : public Sysctl {
public:
    using Bytes = std::vector<std::byte>;

    // A text value with its terminating NUL.
    void setText(const std::string& name, std::string_view text)
    {
        // The extra byte starts as zero and serves as the terminator, so the reported length is
        // one more than the text: "abc" takes 4 bytes.
        Bytes bytes(text.size() + 1);
        std::memcpy(bytes.data(), text.data(), text.size());
        values[name] = std::move(bytes);
    }
    void setInt32(const std::string& name, int32_t value) { values[name] = littleEndian(value); }
    void setUInt64(const std::string& name, uint64_t value) { values[name] = littleEndian(value); }
    void setBytes(const std::string& name, Bytes bytes) { values[name] = std::move(bytes); }
    void remove(const std::string& name) { values.erase(name); }

    void setSwapUsage(uint64_t total, uint64_t available, uint64_t used)
    {
        // Fields go to their offsets in a zeroed record, so bytes not written below read as 0. The
        // page size is cast to 32 bits because put() writes as many bytes as its argument's type
        // has.
        Bytes record(SwapUsage::size);
        put(record, SwapUsage::totalOffset, total);
        put(record, SwapUsage::availOffset, available);
        put(record, SwapUsage::usedOffset, used);
        put(record, SwapUsage::pageSizeOffset, uint32_t {16384});
        values["vm.swapusage"] = std::move(record);
    }

    std::optional<std::size_t> byName(std::string_view name, std::span<std::byte> buffer) override
    {
        // Length queries and unknown names count too, so a successful two-step read adds 2.
        ++byNameCalls;
        const auto it = values.find(std::string(name));
        return it == values.end() ? std::nullopt : deliver(it->second, buffer);
    }

    std::optional<std::size_t> byMib(std::span<const int> mib, std::span<std::byte> buffer) override
    {
        ++byMibCalls;
        // The whole list is the key, so a prefix or a longer list finds nothing.
        const auto it = mibValues.find(std::vector<int>(mib.begin(), mib.end()));
        return it == mibValues.end() ? std::nullopt : deliver(it->second, buffer);
    }

    template<typename T> static Bytes littleEndian(T value)
    {
        Bytes bytes(sizeof(T));
        put(bytes, 0, value);
        return bytes;
    }

    std::map<std::string, Bytes> values;
    std::map<std::vector<int>, Bytes> mibValues;
    int byNameCalls = 0;
    int byMibCalls = 0;

private:
    template<typename T> static void put(Bytes& bytes, std::size_t offset, T value)
    {
        // Unsigned, so the shifts bring in zeros: an int32_t of -2 is written as FE FF FF FF. The
        // cast in the loop is for types narrower than int, which a shift would widen.
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i, bits = static_cast<decltype(bits)>(bits >> 8))
            bytes[offset + i] = static_cast<std::byte>(bits & 0xFFu);
    }

    static std::optional<std::size_t> deliver(const Bytes& value, std::span<std::byte> buffer)
    {
        // Must come before the size check, which would turn a length query into a failure for any
        // value that isn't empty.
        if (buffer.empty())
            return value.size();
        if (buffer.size() < value.size())
            return std::nullopt;
        std::copy(value.begin(), value.end(), buffer.begin());
        // The value's own length, not the buffer's: 4 bytes read into a buffer of 8 return 4 and
        // leave the last 4 untouched.
        return value.size();
    }
};
