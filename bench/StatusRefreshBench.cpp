// The cost of one status-item refresh (draw, compare lengths, install) in the per-module layout
// with all seven modules, over the real backends of this machine.
#include "LiveStore.h"
#include "menubar/StatusBar.h"
#include "menubar/StatusBarController.h"
#include "menubar/StatusItem.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// An item that only keeps what it is given, as a status area would.
class KeptItem final : public StatusItem {
public:
    // The ratio is fixed for the item's lifetime, so a run measures one pixel density throughout.
    KeptItem(QString name, qreal ratio)
        : m_name(std::move(name))
        , m_ratio(ratio)
    {
    }
    QString autosaveName() const override { return m_name; }
    qreal length() const override { return m_length; }
    // The stored length is what length() returns at the next refresh, so the comparison of lengths
    // sees the value set last.
    void setLength(qreal points) override { m_length = points; }
    void setImage(const StatusItemImage& image) override { m_image = image; }
    void setToolTip(const QString& text) override { m_toolTip = text; }
    bool isDarkMenuBar() const override { return true; }
    qreal devicePixelRatio() const override { return m_ratio; }
    QRect screenRect() const override { return {}; }

private:
    QString m_name;
    qreal m_ratio;
    qreal m_length = variableLength;
    StatusItemImage m_image;
    QString m_toolTip;
};

// Owns the items it hands out. Callers get plain pointers, which stay valid until removeItem or
// the end of the bar.
class KeptStatusBar final : public StatusBar {
public:
    explicit KeptStatusBar(qreal ratio)
        : m_ratio(ratio)
    {
    }
    StatusItem* addItem(const QString& autosaveName) override
    {
        // New items go to the front. The vector shifts only the owning pointers, so the addresses
        // given out earlier do not change.
        m_items.insert(m_items.begin(), std::make_unique<KeptItem>(autosaveName, m_ratio));
        return m_items.front().get();
    }
    void removeItem(StatusItem* item) override
    {
        // Matched by address; a pointer that is not in the list removes nothing.
        std::erase_if(m_items, [item](const auto& own) { return own.get() == item; });
    }
    void popUpMenu(const std::vector<StatusMenuEntry>&, StatusItem&) override { }

private:
    qreal m_ratio;
    std::vector<std::unique_ptr<KeptItem>> m_items;
};

void modularRefresh(benchmark::State& state)
{
    LiveStore live;
    AppSettings& settings = live.settings;
    MetricsStore& store = live.store;
    const auto all = allCases<MenuBarModuleKind>();
    // Modules and layout are set before the controller exists, so it starts out with the layout to
    // be measured.
    settings.setEnabledModularItems({all.begin(), all.end()});
    settings.setLayoutMode(MenuBarLayoutMode::modular);
    // Enough samples for every sparkline.
    for (int i = 0; i < 30; ++i)
        store.sampleOnce(true);

    // Items on a screen of one or two pixels per point.
    KeptStatusBar bar(static_cast<qreal>(state.range(0)));
    // Declared after the store and the bar, and therefore destroyed before them, while the items
    // it was given still exist.
    StatusBarController controller(store, bar, StatusBarController::SystemActions {});
    // With fewer items a refresh would draw less and the time would look too good. After the error
    // the timed loop below runs no iterations.
    if (controller.modularItems().size() != all.size())
        state.SkipWithError("not every module has its item");
    for (auto _ : state)
        controller.refreshImages();
}
BENCHMARK(modularRefresh)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede the application object, which loads the platform plugin; offscreen lets the
    // benchmark run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("mireval-bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
