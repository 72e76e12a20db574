#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Kernel counters of processors and virtual memory.
class MachHost {
public:
    // Accumulated ticks of one logical processor since boot. Each counter only grows.
    struct ProcessorTicks {
        uint64_t user = 0;
        uint64_t system = 0;
        uint64_t idle = 0;
        uint64_t nice = 0;
        bool operator==(const ProcessorTicks&) const = default;
    };

    // Page counts of the virtual-memory statistics that the memory reading uses.
    struct VmStatistics {
        uint64_t wireCount = 0;
        uint64_t purgeableCount = 0;
        uint64_t compressorPageCount = 0;
        uint64_t externalPageCount = 0;
        uint64_t internalPageCount = 0;
        bool operator==(const VmStatistics&) const = default;
    };

    virtual ~MachHost() = default;

    // Fills `ticks` with one entry per logical processor, in processor order, reusing its
    // storage. Returns false (and leaves `ticks` empty) when the counters cannot be read.
    virtual bool processorLoad(std::vector<ProcessorTicks>& ticks) = 0;

    // The page counts, or nothing when they cannot be read.
    virtual std::optional<VmStatistics> vmStatistics64() = 0;

    // The size of a memory page in bytes; 0 or less when unknown.
    virtual int64_t pageSize() const = 0;

    // The 1-, 5- and 15-minute load averages; slots that cannot be read stay 0.
    virtual std::array<double, 3> loadAverages() = 0;
};
