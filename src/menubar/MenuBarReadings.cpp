/*
 * Copies the store's published readings and grades into one value that later samples do not alter.
 */
#include "menubar/MenuBarReadings.h"

#include "engine/MetricsStore.h"

MenuBarReadings MenuBarReadings::from(const MetricsStore& store)
{
    // Designated initialisers must keep the order in which the struct declares its fields; a field
    // left out silently takes its default.
    return MenuBarReadings {
        .cpu = store.cpu(),
        .memory = store.memory(),
        .thermal = store.thermal(),
        .gpu = store.gpu(),
        .network = store.network(),
        .battery = store.battery(),
        .cpuHistory = store.cpuHistory(),
        .memoryHistory = store.memoryHistory(),
        .thermalHistory = store.thermalHistory(),
        .fanHistory = store.fanHistory(),
        .gpuHistory = store.gpuHistory(),
        .cpuSeverity = store.cpuSeverity(),
        .memorySeverity = store.memorySeverity(),
        .thermalSeverity = store.thermalSeverity(),
        .fanSeverity = store.fanSeverity(),
    };
}
