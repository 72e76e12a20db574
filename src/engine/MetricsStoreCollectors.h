#pragma once

#include <memory>

#include "collectors/BatteryCollector.h"
#include "collectors/CPUCollector.h"
#include "collectors/DiskCollector.h"
#include "collectors/GPUCollector.h"
#include "collectors/MemoryCollector.h"
#include "collectors/NetworkCollector.h"
#include "collectors/ProcessCollector.h"
#include "collectors/ThermalCollector.h"

// The eight collectors the store samples, all of them required. Build them in the order of the
// members (a braced initialiser does): the processor collector probes the hardware first and the
// thermal collector opens the sensor controller before the others start reading.
struct MetricsStoreCollectors {
    std::unique_ptr<CPUCollector> cpu;
    std::unique_ptr<MemoryCollector> memory;
    std::unique_ptr<ThermalCollector> thermal;
    std::unique_ptr<GPUCollector> gpu;
    std::unique_ptr<NetworkCollector> network;
    std::unique_ptr<DiskCollector> disk;
    std::unique_ptr<BatteryCollector> battery;
    std::unique_ptr<ProcessCollector> process;

    // Builds the eight in order over a source of every platform interface they read: anything
    // with the accessors clock(), hostInfo(), machHost(), sysctl(), network(), registry(),
    // powerSources(), volumes(), hidThermal(), processTable() and workspace().
    template<typename Platform> static MetricsStoreCollectors over(Platform& p)
    {
        return {
            .cpu = std::make_unique<CPUCollector>(p.machHost(), p.sysctl(), p.hostInfo(), p.clock()),
            .memory = std::make_unique<MemoryCollector>(p.machHost(), p.sysctl(), p.hostInfo(), p.clock()),
            .thermal
            = std::make_unique<ThermalCollector>(p.registry(), p.hidThermal(), p.hostInfo(), p.clock()),
            .gpu = std::make_unique<GPUCollector>(p.registry(), p.clock()),
            .network = std::make_unique<NetworkCollector>(p.network(), p.sysctl(), p.clock()),
            .disk = std::make_unique<DiskCollector>(p.registry(), p.volumes(), p.clock()),
            .battery = std::make_unique<BatteryCollector>(p.powerSources(), p.registry(), p.clock()),
            .process
            = std::make_unique<ProcessCollector>(p.processTable(), p.workspace(), p.hostInfo(), p.clock()),
        };
    }
};
