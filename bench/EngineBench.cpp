// The store's own costs: applying one batch on the main thread, and one whole ordinary tick
// (collected on the worker and applied) against its collectors' costs on their own.

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QString>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <utility>

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "platform/KeyValueStore.h"
#include "platform/NotificationCenter.h"
#include "platform/QtDelayedCalls.h"
#include "platform/QtSerialExecutor.h"
#include "platform/linux/LinuxPlatform.h"

namespace {

// This machine has no sensors, batteries or GPU: those are read from a recorded laptop.
LinuxRoots sensorRoots()
{
    const QString fixture = QStringLiteral(MIREVAL_FIXTURES_DIR "/laptop-hybrid");
    if (!QDir(fixture).exists())
        return {};
    return LinuxRoots {.proc = (fixture + QStringLiteral("/proc")).toStdString(),
        .sys = (fixture + QStringLiteral("/sys")).toStdString(),
        .dev = (fixture + QStringLiteral("/dev")).toStdString(),
        .run = "/run"};
}

// The program's Linux backends; the thermal, GPU and battery collectors read the recorded laptop.
class Backends {
public:
    MetricsStoreCollectors collectors()
    {
        LinuxPlatform& s = sensors;
        return {
            .cpu
            = std::make_unique<CPUCollector>(real.machHost(), real.sysctl(), real.hostInfo(), real.clock()),
            .memory = std::make_unique<MemoryCollector>(
                real.machHost(), real.sysctl(), real.hostInfo(), real.clock()),
            .thermal
            = std::make_unique<ThermalCollector>(s.registry(), s.hidThermal(), s.hostInfo(), s.clock()),
            .gpu = std::make_unique<GPUCollector>(s.registry(), s.clock()),
            .network = std::make_unique<NetworkCollector>(real.network(), real.sysctl(), real.clock()),
            .disk = std::make_unique<DiskCollector>(real.registry(), real.volumes(), real.clock()),
            .battery = std::make_unique<BatteryCollector>(s.powerSources(), s.registry(), s.clock()),
            .process = std::make_unique<ProcessCollector>(
                real.processTable(), real.workspace(), real.hostInfo(), real.clock()),
        };
    }

    LinuxPlatform real;
    LinuxPlatform sensors {sensorRoots()};
};

class MemoryKeyValueStore final : public KeyValueStore {
public:
    std::optional<QByteArray> data(const QString&) const override { return std::nullopt; }
    bool setData(const QString&, const QByteArray&) override { return true; }
};

class SilentNotifications final : public NotificationCenter {
public:
    void requestAuthorization() override { }
    void post(const QString&, const QString&, const QString&) override { }
};

// Runs each job at once on the calling thread and keeps its hand-back for the benchmark to run.
class InlineExecutor final : public SerialExecutor {
public:
    void submit(QObject*, Job job) override { m_handBack = job(); }
    // The benchmark takes its samples itself: the store's timer never fires.
    std::unique_ptr<RepeatingTimer> startRepeating(QObject*, std::chrono::milliseconds, Job) override
    {
        return std::make_unique<RepeatingTimer>();
    }
    HandBack take() { return std::exchange(m_handBack, {}); }

private:
    HandBack m_handBack;
};

// Settings, executor and the store over the Linux backends.
template<typename Executor> class Rig {
public:
    explicit Rig(std::unique_ptr<Executor> executorToUse)
        : executor(std::move(executorToUse))
    {
    }

    MetricsStore& makeStore()
    {
        store = std::make_unique<MetricsStore>(settings, backends.collectors(),
            MetricsStore::Services {*executor, delayed, backends.real.hostInfo(), backends.real.clock(),
                notifications, backends.real.installedCopy()});
        return *store;
    }

    Backends backends;
    MemoryKeyValueStore defaults;
    AppSettings settings {defaults};
    std::unique_ptr<Executor> executor;
    QtDelayedCalls delayed;
    SilentNotifications notifications;
    std::unique_ptr<MetricsStore> store;
};

constexpr int64_t historySamples = 300;

// One applied batch with every series holding 300 samples: publishing, histories, the alert
// evaluation, and the grades a redraw reads.
void applyBatch(benchmark::State& state, bool dashboardOpen)
{
    Rig<InlineExecutor> rig(std::make_unique<InlineExecutor>());
    rig.settings.setHistorySamples(historySamples);
    MetricsStore& store = rig.makeStore();
    if (dashboardOpen) {
        store.setDashboardVisible(true);
        rig.executor->take()();
    }
    for (int64_t i = 0; i < historySamples; ++i) {
        store.sampleOnce(false);
        rig.executor->take()();
    }

    for (auto _ : state) {
        store.sampleOnce(false);
        SerialExecutor::HandBack apply = rig.executor->take();
        const auto begin = std::chrono::steady_clock::now();
        apply();
        benchmark::DoNotOptimize(store.overallSeverity());
        benchmark::DoNotOptimize(store.fanSeverity());
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
    state.counters["cpuHistory"] = static_cast<double>(store.cpuHistory().size());
    state.counters["thermalHistory"] = static_cast<double>(store.thermalHistory().size());
    state.counters["netDownHistory"] = static_cast<double>(store.netDownHistory().size());
    state.counters["topProcesses"] = static_cast<double>(store.topCPUProcesses().size());
}

void BM_ApplyOrdinaryBatch(benchmark::State& state)
{
    applyBatch(state, false);
}
// Each iteration also collects (untimed), so the count is bounded.
BENCHMARK(BM_ApplyOrdinaryBatch)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_ApplyDashboardBatch(benchmark::State& state)
{
    applyBatch(state, true);
}
BENCHMARK(BM_ApplyDashboardBatch)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// An ordinary tick with nothing but the three families of every tick: no network in the menu
// bar, no disk alert; the battery still comes every fifth tick.
void settleOnOrdinaryTicks(AppSettings& settings)
{
    settings.setCompactShowNetwork(false);
    AlertRuleConfig rules = settings.alertRules();
    rules.diskAlertEnabled = false;
    settings.setAlertRules(rules);
}

// The same collectors called one after another on this thread, as the ticks call them.
void BM_OrdinaryTickCollectorsAlone(benchmark::State& state)
{
    Backends backends;
    MetricsStoreCollectors collectors = backends.collectors();
    int64_t tick = 0;
    for (auto _ : state) {
        ++tick;
        benchmark::DoNotOptimize(collectors.cpu->sample());
        benchmark::DoNotOptimize(collectors.memory->sample());
        benchmark::DoNotOptimize(collectors.thermal->sample());
        if (tick % 5 == 0)
            benchmark::DoNotOptimize(collectors.battery->sample());
    }
}
BENCHMARK(BM_OrdinaryTickCollectorsAlone)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Each of those collectors on its own.
template<typename Read> void collectorAlone(benchmark::State& state, Read read)
{
    Backends backends;
    MetricsStoreCollectors collectors = backends.collectors();
    for (auto _ : state)
        read(collectors);
}

void BM_ProcessorCollector(benchmark::State& state)
{
    collectorAlone(state, [](MetricsStoreCollectors& c) { benchmark::DoNotOptimize(c.cpu->sample()); });
}
BENCHMARK(BM_ProcessorCollector)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_MemoryCollector(benchmark::State& state)
{
    collectorAlone(state, [](MetricsStoreCollectors& c) { benchmark::DoNotOptimize(c.memory->sample()); });
}
BENCHMARK(BM_MemoryCollector)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ThermalCollector(benchmark::State& state)
{
    collectorAlone(state, [](MetricsStoreCollectors& c) { benchmark::DoNotOptimize(c.thermal->sample()); });
}
BENCHMARK(BM_ThermalCollector)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BatteryCollector(benchmark::State& state)
{
    collectorAlone(state, [](MetricsStoreCollectors& c) { benchmark::DoNotOptimize(c.battery->sample()); });
}
BENCHMARK(BM_BatteryCollector)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The whole tick: the demand, the job on the collector thread, the hand-back and the apply.
void BM_OrdinaryTick(benchmark::State& state)
{
    Rig<QtSerialExecutor> rig(std::make_unique<QtSerialExecutor>(MetricsStore::collectorQueueLabel()));
    settleOnOrdinaryTicks(rig.settings);
    MetricsStore& store = rig.makeStore();
    bool applied = false;
    store.setOnMetricsUpdated([&applied] { applied = true; });
    const auto tick = [&] {
        applied = false;
        store.sampleOnce(false);
        while (!applied)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    for (int i = 0; i < 10; ++i)
        tick();

    for (auto _ : state)
        tick();
}
BENCHMARK(BM_OrdinaryTick)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
