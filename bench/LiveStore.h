#pragma once

// A store over the real backends of this machine, for the benchmarks: its samples run at once on
// the calling thread and its settings live in memory.
#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "platform/MemoryKeyValueStore.h"
#include "platform/QtDelayedCalls.h"
#include "platform/QtTimerFactory.h"
#include "platform/SerialExecutor.h"
#include "platform/linux/LinuxPlatform.h"

// Runs each job at once on the calling thread, and its hand-back right after.
class InlineExecutor final : public SerialExecutor {
public:
    void submit(QObject*, Job job) override
    {
        if (HandBack handBack = job())
            handBack();
    }
    std::unique_ptr<RepeatingTimer> startRepeating(
        QObject*, std::chrono::milliseconds interval, Job job) override
    {
        return QtTimerFactory().startRepeating(interval, [job = std::move(job)] {
            if (HandBack handBack = job())
                handBack();
        });
    }
};

struct LiveStore {
    LinuxPlatform platform;
    InlineExecutor queue;
    QtDelayedCalls delayed;
    MemoryKeyValueStore defaults;
    AppSettings settings {defaults};
    MetricsStore store {settings, MetricsStoreCollectors::over(platform),
        MetricsStore::Services {queue, delayed, platform.hostInfo(), platform.clock(),
            platform.notifications(), platform.installedCopy()}};
};
