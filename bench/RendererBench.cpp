// The cost of drawing each menu-bar image, with every module shown.
#include "menubar/StatusItemRenderer.h"
#include "models/AppSettings.h"
#include "platform/MemoryKeyValueStore.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

// Fixed values in place of live sensors, so that each run draws the same picture on any machine.
// The figures agree with each other where both are drawn: 11 of 16 GiB used is 68.75 %, and the
// memory history below stands at 68.
MenuBarReadings readings()
{
    MenuBarReadings r;
    r.cpu.totalUsage = 37.4;
    r.memory.totalBytes = 16ull << 30;
    r.memory.usedBytes = 11ull << 30;
    r.thermal.primaryCelsius = 58.3;
    r.thermal.fans = {FanReading {
        .id = 0, .name = QStringLiteral("Fan"), .currentRPM = 2450, .minRPM = 1200, .maxRPM = 5800}};
    r.gpu.deviceUtilization = 23;
    r.network.downloadBytesPerSec = 1.5 * 1024 * 1024;
    r.network.uploadBytesPerSec = 42 * 1024;
    r.battery.isPresent = true;
    r.battery.chargePercent = 76;
    // Sixty samples per history. The remainders make sawtooth lines with a bounded range:
    // processor 30 to 46, thermal 55 to 59, graphics 20 to 28. The fan climbs steadily from 2400
    // to 2459, and memory stays a flat line.
    for (int i = 0; i < 60; ++i) {
        r.cpuHistory.push_back(30 + i % 17);
        r.memoryHistory.push_back(68);
        r.thermalHistory.push_back(55 + i % 5);
        r.fanHistory.push_back(2400 + i);
        r.gpuHistory.push_back(20 + i % 9);
    }
    return r;
}

// What a benchmark draws from, built once outside the timed loop. The settings are constructed
// from the store, so the store has to be declared before them.
struct Setup {
    MemoryKeyValueStore store;
    AppSettings settings {store};
    // The leading :: is needed: inside the struct the plain name means this member, not the
    // function above.
    MenuBarReadings readings = ::readings();

    explicit Setup(MenuBarColorStrategy strategy)
    {
        settings.setColorStrategy(strategy);
        // Every module is the starting point; a benchmark that wants fewer replaces the list after
        // construction.
        const auto all = allCases<MenuBarModuleKind>();
        settings.setSingleIconItems({all.begin(), all.end()});
    }
};

// Reads the first benchmark argument: 0 is monochrome, any other value colourful. A benchmark
// whose first argument means something else must choose its strategy itself, as trayRing does.
MenuBarColorStrategy strategyOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? MenuBarColorStrategy::monochromeAlways
                               : MenuBarColorStrategy::colorfulAlways;
}

// By strategy, at one and at two pixels per point.
void compactStack(benchmark::State& state)
{
    Setup s(strategyOf(state));
    const auto ratio = static_cast<qreal>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(StatusItemRenderer::renderCompactStack(s.readings, s.settings, true, ratio));
}
// Four runs: each of the two strategies at ratio 1 and at ratio 2.
BENCHMARK(compactStack)->ArgsProduct({{0, 1}, {1, 2}})->Unit(benchmark::kMicrosecond);

// Every module, by strategy.
void singleIcon(benchmark::State& state)
{
    Setup s(strategyOf(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(StatusItemRenderer::renderSingleIcon(s.readings, s.settings, true));
}
BENCHMARK(singleIcon)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The default lone processor ring, and three rings with their tags.
void singleIconFew(benchmark::State& state)
{
    Setup s(strategyOf(state));
    // The second argument is the number of rings: 1 keeps the processor alone, any other value (3
    // is registered) takes the three modules.
    if (state.range(1) == 1)
        s.settings.setSingleIconItems({MenuBarModuleKind::cpu});
    else
        s.settings.setSingleIconItems(
            {MenuBarModuleKind::cpu, MenuBarModuleKind::memory, MenuBarModuleKind::gpu});
    for (auto _ : state)
        benchmark::DoNotOptimize(StatusItemRenderer::renderSingleIcon(s.readings, s.settings, true));
}
BENCHMARK(singleIconFew)->ArgsProduct({{0, 1}, {1, 3}})->Unit(benchmark::kMicrosecond);

// One module image in each style, the sparkline with its full history.
void module(benchmark::State& state)
{
    Setup s(strategyOf(state));
    // Style and module arrive as plain integers and are cast unchecked, so the registered numbers
    // must remain valid enumerator values if either enum changes.
    s.settings.setModularStyle(static_cast<ModuleDisplayStyle>(state.range(1)));
    const auto kind = static_cast<MenuBarModuleKind>(state.range(2));
    for (auto _ : state)
        benchmark::DoNotOptimize(StatusItemRenderer::renderModule(kind, s.readings, s.settings, true));
}
// Arguments are strategy, style, module. The product gives 2 x 5 x 1 = 10 processor runs; the
// three single entries add colourful runs of other modules, 13 in all.
BENCHMARK(module)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}, {static_cast<int>(MenuBarModuleKind::cpu)}})
    ->Args({1, 2, static_cast<int>(MenuBarModuleKind::fan)})
    ->Args({1, 0, static_cast<int>(MenuBarModuleKind::thermal)})
    ->Args({1, 0, static_cast<int>(MenuBarModuleKind::network)})
    ->Unit(benchmark::kMicrosecond);

// The lone processor ring as a tray draws it, by the slot's side in pixels (16 and 20 draw the
// small slot's ring, 22 the ring with its letter).
void trayRing(benchmark::State& state)
{
    Setup s(MenuBarColorStrategy::monochromeAlways);
    s.settings.setSingleIconItems({MenuBarModuleKind::cpu});
    s.settings.setSingleIconBadgeMode(SingleIconBadgeMode::always);
    // Every ratio here is below 1: 16 / 26 is about 0.62, 20 / 26 about 0.77 and 22 / 26 about
    // 0.85.
    const qreal ratio = static_cast<qreal>(state.range(0)) / 26;
    for (auto _ : state)
        benchmark::DoNotOptimize(StatusItemRenderer::renderSingleIcon(s.readings, s.settings, true, ratio));
}
BENCHMARK(trayRing)->Arg(16)->Arg(20)->Arg(22)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first. A value set by the caller is kept; an empty one counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own options out of argc and argv here, which leaves the rest for the benchmark
    // library to parse.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
