#pragma once

#include "engine/MetricsStore.h"
#include "engine/MetricsStoreCollectors.h"

#include "FakeClock.h"
#include "FakeHidThermalApi.h"
#include "FakeHostInfo.h"
#include "FakeInstalledCopy.h"
#include "FakeMachHost.h"
#include "FakeMibSysctl.h"
#include "FakeNetwork.h"
#include "FakeNotificationCenter.h"
#include "FakePowerSources.h"
#include "FakeProcessTable.h"
#include "FakeRegistry.h"
#include "FakeSmcUserClient.h"
#include "FakeSysctl.h"
#include "FakeVolumes.h"
#include "FakeWorkspace.h"
#include "ManualDelayedCalls.h"
#include "ManualSerialExecutor.h"
#include "ManualTimerFactory.h"

#include <memory>

// Every platform source the eight collectors read, scripted, and the manual queue, timers and
// delayed calls a store runs on: the base of the tests that build a real store. A test's own
// members, the store among them, go before these.
struct FakeMachine {
    MetricsStoreCollectors collectors()
    {
        return {
            .cpu = std::make_unique<CPUCollector>(mach, sysctl, host, clock),
            .memory = std::make_unique<MemoryCollector>(mach, sysctl, host, clock),
            .thermal = std::make_unique<ThermalCollector>(registry, hid, host, clock),
            .gpu = std::make_unique<GPUCollector>(registry, clock),
            .network = std::make_unique<NetworkCollector>(network, mib, clock),
            .disk = std::make_unique<DiskCollector>(registry, volumes, clock),
            .battery = std::make_unique<BatteryCollector>(power, registry, clock),
            .process = std::make_unique<ProcessCollector>(processes, workspace, host, clock),
        };
    }

    MetricsStore::Services services() { return {queue, delayed, host, clock, notifications, installed}; }

    FakeClock clock;
    FakeHostInfo host;
    FakeMachHost mach;
    FakeSysctl sysctl;
    FakeMibSysctl mib;
    FakeNetwork network;
    FakeVolumes volumes;
    FakeRegistry registry;
    FakePowerSources power;
    FakeProcessTable processes;
    FakeWorkspace workspace;
    FakeHidThermalApi hid;
    FakeSmcUserClient smc;
    ManualTimerFactory timers;
    ManualSerialExecutor queue {timers};
    ManualDelayedCalls delayed;
    FakeNotificationCenter notifications;
    FakeInstalledCopy installed;
};
