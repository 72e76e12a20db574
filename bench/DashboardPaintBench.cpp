// Painting the whole dashboard, every card expanded and filled from a recorded machine (16 cores
// in two tiers, 19 sensors, 2 fans, an amdgpu card, 5 volumes, a battery, processes) with
// 300-sample histories, at device-pixel ratio 2.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "platform/KeyValueStore.h"
#include "platform/QtDelayedCalls.h"
#include "platform/QtSerialExecutor.h"
#include "platform/linux/LinuxPlatform.h"
#include "views/dashboard/DashboardView.h"
#include "views/dashboard/MetricCardContainer.h"
#include "views/theme/KestroTheme.h"

namespace {

// Times the rendering of a DashboardView filled from a recorded machine. Building a Dashboard
// drives a MetricsStore through 300 samples, pumping the event loop for updates between them, then
// expands the cards and shows the view; none of that is timed. The benchmarks render the whole
// view or one part of it into an image of twice its logical size. The settings sit on a store that
// returns nothing and discards writes while reporting success, so a run begins from defaults and
// leaves nothing behind.
class DefaultsOnly final : public KeyValueStore {
public:
    std::optional<QByteArray> data(const QString&) const override { return std::nullopt; }
    bool setData(const QString&, const QByteArray&) override { return true; }
};

LinuxRoots workstation()
{
    const std::string base = std::string(MIREVAL_FIXTURES_DIR) + "/workstation";
    // Filled by position: proc, sys, dev, run must keep the field order of LinuxRoots.
    return {base + "/proc", base + "/sys", base + "/dev", base + "/run"};
}

struct Dashboard {
    Dashboard()
        : platform(workstation())
        , settings(defaults)
        , worker(MetricsStore::collectorQueueLabel())
    {
        // Set before sampling starts, so the histories have room for all 300 samples.
        settings.setHistorySamples(300);
        store = std::make_unique<MetricsStore>(settings, MetricsStoreCollectors::over(platform),
            MetricsStore::Services {worker, delayedCalls, platform.hostInfo(), platform.clock(),
                platform.notifications(), platform.installedCopy()});
        store->setDashboardVisible(true);
        int applied = 0;
        store->setOnMetricsUpdated([&applied] { ++applied; });
        for (int i = 0; i < 300; ++i) {
            store->sampleOnce(true);
            // After sample i, more than i updates must have been counted before the next is taken:
            // one for i = 0, two for i = 1. WaitForMoreEvents sleeps until an event arrives
            // instead of spinning.
            while (applied <= i)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // The callback holds a reference to the local counter, so it must be removed before the
        // constructor returns.
        store->setOnMetricsUpdated({});
        settings.setExpandedCards({DashboardCardKind::cpu, DashboardCardKind::memory,
            DashboardCardKind::thermal, DashboardCardKind::gpu, DashboardCardKind::network,
            DashboardCardKind::disk, DashboardCardKind::battery});
        view = std::make_unique<DashboardView>(
            *store, settings, [] {}, [] {}, [] {});
        view->resize(DashboardView::columnWidth, 1800);
        view->show();
        // These calls do not block; repeating them lets events posted by earlier ones, such as
        // layout and repaint requests, run before the timing.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
    }

    // Order matters on destruction: the view goes first, then the store it refers to, then the
    // executor, settings and platform handed to the store.
    LinuxPlatform platform;
    DefaultsOnly defaults;
    AppSettings settings;
    QtSerialExecutor worker;
    QtDelayedCalls delayedCalls;
    std::unique_ptr<MetricsStore> store;
    std::unique_ptr<DashboardView> view;
};

void BM_PaintFullDashboard(benchmark::State& state)
{
    Dashboard dashboard;
    // The counters appear in the report and show whether the recorded tree filled the store; zero
    // sensors would mean a cheaper picture was timed.
    state.counters["cpu_history"] = static_cast<double>(dashboard.store->cpuHistory().size());
    state.counters["sensors"] = static_cast<double>(dashboard.store->thermal().sensors.size());
    state.counters["volumes"] = static_cast<double>(dashboard.store->disk().volumes.size());
    QImage image(dashboard.view->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // The panel's bubble is behind the view; it is filled once, as the backing store is, and each
    // round paints the view over it.
    image.fill(KestroTheme::popoverCanvas());
    for (auto _ : state) {
        QPainter painter(&image);
        dashboard.view->render(&painter);
    }
}
BENCHMARK(BM_PaintFullDashboard)->Unit(benchmark::kMillisecond);

// One card (or, for 7, the process list), to see where the time goes.
void BM_PaintOneCard(benchmark::State& state)
{
    Dashboard dashboard;
    // Values 0 to 6 are cast straight to a card kind, so they depend on the enum's numbering. The
    // cast to QWidget* gives both branches one type.
    QWidget* widget = state.range(0) < 7
        ? static_cast<QWidget*>(dashboard.view->card(static_cast<DashboardCardKind>(state.range(0))))
        : dashboard.view->processListSlot();
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    for (auto _ : state) {
        QPainter painter(&image);
        widget->render(&painter);
    }
}
// DenseRange includes both ends, which makes eight cases.
BENCHMARK(BM_PaintOneCard)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Only an unset variable gets the default; one set to an empty string is left alone.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // By now QApplication and Initialize have removed the flags they know, so whatever remains is
    // a mistake and ends the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
