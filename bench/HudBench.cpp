// The cost of painting the HUD's content once, at a device-pixel ratio of 2, with full
// histories from the real backends of this machine.
#include "LiveStore.h"
#include "views/hud/FloatingHUDContentView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

void hudPaint(benchmark::State& state)
{
    LiveStore live;
    MetricsStore& store = live.store;
    // Full histories: the store keeps at most its capacity.
    for (int64_t i = 0; i < store.historyCapacity(); ++i)
        store.sampleOnce(true);

    FloatingHUDContentView content(store, {});
    content.resize(content.sizeHint());
    if (content.devicePixelRatioF() != 2)
        state.SkipWithError("the screen's device-pixel ratio is not 2");
    QImage image(content.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        content.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["historySamples"] = static_cast<double>(store.cpuHistory().size());
}
BENCHMARK(hudPaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A screen of device-pixel ratio 2.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mireval-bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
