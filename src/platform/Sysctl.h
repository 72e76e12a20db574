#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Named and numbered system values, each with an exact binary width.
//
// Names and their values (all little-endian):
//   "machdep.cpu.brand_string", "hw.model", "hw.perflevel<N>.name"  text, NUL-terminated
//   "hw.ncpu", "hw.nperflevels", "hw.perflevel<N>.logicalcpu",
//   "kern.memorystatus_vm_pressure_level"                          signed 32-bit
//   "hw.memsize"                                                   unsigned 64-bit
//   "vm.swapusage"                                                 SwapUsage, 32 bytes
class Sysctl {
public:
    // Layout of the "vm.swapusage" record.
    struct SwapUsage {
        static constexpr std::size_t size = 32;
        static constexpr std::size_t totalOffset = 0; // unsigned 64-bit bytes
        static constexpr std::size_t availOffset = 8; // unsigned 64-bit bytes
        static constexpr std::size_t usedOffset = 16; // unsigned 64-bit bytes
        static constexpr std::size_t pageSizeOffset = 24; // unsigned 32-bit
        static constexpr std::size_t encryptedOffset = 28; // 1 byte
    };

    // Layout of one record of the routing interface list (160 bytes, little-endian).
    struct InterfaceRecord {
        static constexpr std::size_t size = 160;
        static constexpr std::size_t lengthOffset = 0; // unsigned 16-bit message length
        static constexpr std::size_t typeOffset = 3; // unsigned 8-bit message type
        static constexpr std::size_t flagsOffset = 8; // signed 32-bit interface flags
        static constexpr std::size_t indexOffset = 12; // unsigned 16-bit interface index
        static constexpr std::size_t receivedBytesOffset = 96; // unsigned 64-bit
        static constexpr std::size_t sentBytesOffset = 104; // unsigned 64-bit
        static constexpr uint8_t interfaceInfoType = 18;
    };

    // Management information base of the routing interface list.
    static constexpr std::array<int, 6> interfaceListMib {4, 17, 0, 0, 6, 0};

    // Interface flags as the records and the address table carry them.
    static constexpr int32_t flagUp = 0x1;
    static constexpr int32_t flagLoopback = 0x8;
    static constexpr int32_t flagRunning = 0x40;

    virtual ~Sysctl() = default;

    // Reads the value called `name` into `buffer` and returns its length in bytes.
    // An empty buffer only asks for the length. Nothing when the name is unknown, the
    // value cannot be read, or it does not fit into a non-empty buffer.
    virtual std::optional<std::size_t> byName(std::string_view name, std::span<std::byte> buffer) = 0;

    // The same for a numbered value; the only one known is `interfaceListMib`, whose
    // value is a sequence of InterfaceRecord messages.
    virtual std::optional<std::size_t> byMib(std::span<const int> mib, std::span<std::byte> buffer) = 0;
};
