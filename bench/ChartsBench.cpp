// The cost of painting each chart once, as the dashboard and the HUD do on every sample: into an
// image at a device-pixel ratio of 2.
#include "views/theme/AreaSparklineView.h"
#include "views/theme/CoreBarRowView.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/SegmentedBarView.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Times the static paint functions of three chart views, which draw straight into an off-screen
// image with no widget involved. Each benchmark builds its data and canvas once; every round then
// clears the image, opens a painter, paints, ends the painter and hands over the pixels. The
// clearing and the painter's setup are therefore part of each figure. The application object in
// main has to exist before any of this runs.
QImage canvas(QSizeF size)
{
    // The pixels are doubled here and the ratio set afterwards, so painting code keeps logical
    // coordinates: 340 × 40 gives an image of 680 × 80 pixels.
    QImage image((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

// Two histories of 300 samples in the processor card's chart (340 × 40 pt), jagged as loads are.
void sparkline(benchmark::State& state)
{
    std::vector<double> primary, secondary;
    for (int i = 0; i < 300; ++i) {
        // The last term runs through 0, 7, 3, 10, 6 and so on, repeating every 11 samples, which
        // makes the curve jagged. The sum stays between 10 and 80, below the 100.0 passed to
        // paint.
        primary.push_back(40 + 30 * std::sin(i / 9.0) + (i * 7 % 11));
        secondary.push_back(20 + 12 * std::cos(i / 5.0));
    }
    const QRectF rect(0, 0, 340, 40);
    QImage image = canvas(rect.size());
    const QColor blue = KestroTheme::colors(PastelTone::blue).fg;
    const QColor orange = KestroTheme::colors(PastelTone::orange).fg;
    for (auto _ : state) {
        // Without clearing, translucent and antialiased parts would blend with the previous
        // round's picture.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        AreaSparklineView::paint(painter, rect, primary, &secondary, 100.0, blue, orange);
        // Drawing must be finished before the image's pixels are read.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(sparkline)->Unit(benchmark::kMicrosecond);

void segmentedBar(benchmark::State& state)
{
    using Role = ThemeColor::ToneRole;
    // The four values add up to 0.8, so the segments do not make a whole.
    const std::vector<BarSegment> segments {
        BarSegment(QStringLiteral("app"), 0.35, ThemeColor::tone(PastelTone::purple, Role::fg)),
        BarSegment(QStringLiteral("wired"), 0.2, ThemeColor::tone(PastelTone::blue, Role::fg)),
        BarSegment(QStringLiteral("comp"), 0.1, ThemeColor::tone(PastelTone::orange, Role::fg)),
        BarSegment(QStringLiteral("cache"), 0.15, ThemeColor::tone(PastelTone::green, Role::fg)),
    };
    const QRectF rect(0, 0, 300, 10);
    QImage image = canvas(rect.size());
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        SegmentedBarView::paint(painter, rect, segments);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(segmentedBar)->Unit(benchmark::kMicrosecond);

// One tier of twelve cores.
void coreBarRow(benchmark::State& state)
{
    CoreTierUsage tier;
    tier.name = QStringLiteral("Performance");
    tier.averagePercent = 48.6;
    // Loads rise in steps of 8 from 0 to 88, so no two cores are alike and one is idle.
    for (int i = 0; i < 12; ++i)
        tier.cores.push_back(CoreUsage {i, 0, 8.0 * i, 0, 0});
    const QRectF rect(0, 0, 300, CoreBarRowView::rowHeight());
    QImage image = canvas(rect.size());
    const ThemeColor accent = ThemeColor::tone(PastelTone::blue, ThemeColor::ToneRole::fg);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        CoreBarRowView::paint(painter, rect, tier, accent);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(coreBarRow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the default must be in
    // place before that. A value set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
