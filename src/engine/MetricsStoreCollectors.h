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
};
