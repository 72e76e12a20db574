// The cost of drawing the whole dashboard once, every card open, into an image at device-pixel
// ratio 2, as the panel does on a Retina-class screen.

#include <QApplication>
#include <QImage>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>

#include "LiveStore.h"
#include "models/AllCases.h"
#include "views/dashboard/DashboardView.h"
#include "views/dashboard/MetricCardContainer.h"
#include "views/theme/AreaSparklineView.h"
#include "views/theme/KestroTheme.h"

namespace {

// 300 samples of a slowly wandering load.
std::vector<double> history()
{
    std::vector<double> values;
    for (int i = 0; i < 300; ++i)
        values.push_back(40 + 25 * std::sin(i * 0.07) + 10 * std::sin(i * 0.31));
    return values;
}

struct Dashboard {
    explicit Dashboard(bool charts)
    {
        store.sampleOnce(true);
        const auto kinds = allCases<DashboardCardKind>();
        settings.setExpandedCards({kinds.begin(), kinds.end()});
        view.resize(DashboardView::columnWidth, 621);
        // Until the cards fill their frames, each holds a chart of the size they will draw; without
        // them the figure is the frame's own cost.
        for (const DashboardCardKind kind : kinds) {
            if (!charts)
                break;
            view.card(kind)->setContentBuilder([] {
                std::vector<double> secondary = history();
                for (double& value : secondary)
                    value /= 3;
                return new AreaSparklineView(history(), std::move(secondary), 100.0,
                    ThemeColor::tone(PastelTone::blue, ThemeColor::ToneRole::fg),
                    ThemeColor::tone(PastelTone::orange, ThemeColor::ToneRole::fg), 32);
            });
        }
        view.show();
        QApplication::processEvents();
    }

    LiveStore live;
    AppSettings& settings = live.settings;
    MetricsStore& store = live.store;
    DashboardView view {store, settings, {}, {}, {}};
};

void renderDashboard(benchmark::State& state)
{
    KestroTheme::setDarkAppearance(state.range(0) != 0);
    Dashboard dashboard(state.range(1) != 0);
    QImage image(dashboard.view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        dashboard.view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(std::string(state.range(0) != 0 ? "dark" : "light")
        + (state.range(1) != 0 ? ", a 300-point chart in every card" : ", empty cards"));
}
BENCHMARK(renderDashboard)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
