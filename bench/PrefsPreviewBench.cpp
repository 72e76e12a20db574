// The cost of the menu-bar preview's redraw after a settings change: the change itself (stored in
// memory), the width row read again, and the bar painted with fresh status-item images at a
// device-pixel ratio of 2, for each layout, from the real backends of this machine.
#include "LiveStore.h"
#include "views/preferences/LiveMenuBarPreview.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

void previewRedraw(benchmark::State& state)
{
    LiveStore live;
    AppSettings& settings = live.settings;
    MetricsStore& store = live.store;
    for (int i = 0; i < 30; ++i)
        store.sampleOnce(true);
    using enum MenuBarModuleKind;
    const auto layout = static_cast<MenuBarLayoutMode>(state.range(0));
    settings.setLayoutMode(layout);
    settings.setSingleIconItems({cpu, memory, thermal});
    settings.setEnabledModularItems({cpu, memory, thermal, network});

    LiveMenuBarPreview preview(store);
    preview.resize(560, preview.sizeHint().height());
    if (preview.devicePixelRatioF() != 2)
        state.SkipWithError("the screen's device-pixel ratio is not 2");
    QImage image(preview.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    bool colourful = false;
    for (auto _ : state) {
        colourful = !colourful;
        settings.setColorStrategy(
            colourful ? MenuBarColorStrategy::colorfulAlways : MenuBarColorStrategy::monochromeAlways);
        preview.refresh();
        image.fill(Qt::transparent);
        preview.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(previewRedraw)
    ->Arg(static_cast<int>(MenuBarLayoutMode::compactStack))
    ->Arg(static_cast<int>(MenuBarLayoutMode::singleIcon))
    ->Arg(static_cast<int>(MenuBarLayoutMode::modular))
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mireval-bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
