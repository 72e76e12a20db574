/*
 * Plays both halves of the usual two-call sysctl read: an empty buffer asks for the length, any
 * other buffer is filled from list. A test builds list with records() and can make either half
 * fail or report a length that differs from the bytes held, as when the interface list changes
 * between the two calls.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Sysctl.h"

// A routing interface list scripted as raw bytes; named values are unknown.
class FakeMibSysctl final : public Sysctl {
public:
    struct Link {
        int32_t flags = flagUp | flagRunning;
        uint16_t index = 0;
        uint64_t receivedBytes = 0;
        uint64_t sentBytes = 0;
        uint8_t type = InterfaceRecord::interfaceInfoType;
        // Only the length written in the record; records() still gives it InterfaceRecord::size
        // bytes, so another value makes a record that misstates its own size.
        uint16_t length = InterfaceRecord::size;
    };

    static std::vector<std::byte> records(const std::vector<Link>& links)
    {
        std::vector<std::byte> bytes;
        for (const Link& link : links) {
            const std::size_t at = bytes.size();
            // The new bytes start as zero, so fields not written below read as 0. The pointer is
            // taken after the resize because growing may move the storage.
            bytes.resize(at + InterfaceRecord::size);
            std::byte* r = bytes.data() + at;
            std::memcpy(r + InterfaceRecord::lengthOffset, &link.length, 2);
            std::memcpy(r + InterfaceRecord::typeOffset, &link.type, 1);
            std::memcpy(r + InterfaceRecord::flagsOffset, &link.flags, 4);
            std::memcpy(r + InterfaceRecord::indexOffset, &link.index, 2);
            std::memcpy(r + InterfaceRecord::receivedBytesOffset, &link.receivedBytes, 8);
            std::memcpy(r + InterfaceRecord::sentBytesOffset, &link.sentBytes, 8);
        }
        return bytes;
    }

    std::optional<std::size_t> byName(std::string_view, std::span<std::byte>) override
    {
        return std::nullopt;
    }

    std::optional<std::size_t> byMib(std::span<const int> mib, std::span<std::byte> buffer) override
    {
        // The numbers must match in count and order; any other request is unknown and touches no
        // counter.
        if (!std::ranges::equal(mib, interfaceListMib))
            return std::nullopt;
        if (buffer.empty()) {
            ++lengthCalls;
            if (failLength)
                return std::nullopt;
            return reportedLength ? *reportedLength : list.size();
        }
        ++fillCalls;
        // Checked against the real size of list, not reportedLength, so reporting too small a
        // length makes the fill that follows fail.
        if (failFill || list.size() > buffer.size())
            return std::nullopt;
        std::ranges::copy(list, buffer.begin());
        return filledLength ? *filledLength : list.size();
    }

    std::vector<std::byte> list;
    bool failLength = false;
    bool failFill = false;
    std::optional<std::size_t> reportedLength; // overrides the length a length query answers
    std::optional<std::size_t> filledLength; // overrides the length a fill returns
    int lengthCalls = 0;
    int fillCalls = 0;
};
