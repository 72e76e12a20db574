// Cards fed with what a machine should never report and with far more than usual: nothing
// crashes (the sanitizers watch every drawing path) and every text stays between its card's sides.
#include "views/dashboard/MetricCardContainer.h"
#include "views/dashboard/ProcessListView.h"

#include "DashboardRig.h"
#include "PaintedTexts.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr std::array allKinds {DashboardCardKind::cpu, DashboardCardKind::memory, DashboardCardKind::thermal,
    DashboardCardKind::gpu, DashboardCardKind::network, DashboardCardKind::disk, DashboardCardKind::battery};

// Odd texts: control characters, a right-to-left mark, 300 characters.
QString oddName(int i)
{
    switch (i % 3) {
    case 0:
        return QStringLiteral("ctl\x01\x1b[31m\tname%1").arg(i);
    case 1:
        return QStringLiteral("\u202Eעברית\u200F-%1").arg(i);
    default:
        return QString(300, QChar(u'W'));
    }
}

class StressRig : public DashboardRig {
public:
    StressRig()
        : DashboardRig(true)
    {
        sysctl.setInt32("hw.ncpu", 128);
        mach.ticks = std::vector<MachHost::ProcessorTicks>(128);
        // 40 sensors, among them readings that must be discarded, and two fans gone wrong.
        smc.addUi8("FNum", 2)
            .addFlt("F0Ac", std::numeric_limits<float>::quiet_NaN())
            .addFlt("F0Mn", 1000)
            .addFlt("F0Mx", 500)
            .addFlt("F1Ac", -300)
            .addFlt("F1Mn", 0)
            .addFlt("F1Mx", 1e30F);
        const char* prefixes[] = {"Tp", "Tg", "TH", "TB", "TA", "Ts"};
        for (int i = 0; i < 40; ++i) {
            float value = 30.0F + static_cast<float>(i) * 2.5F;
            if (i % 13 == 5)
                value = std::numeric_limits<float>::quiet_NaN();
            if (i % 17 == 3)
                value = -40;
            smc.addFlt(std::string(prefixes[i % 6]) + (i < 10 ? "0" : "") + std::to_string(i), value);
        }
        smc.addKeyCount();
        registry.userClients["AppleSMC"] = smc.opener();
        // 30 volumes with long and odd names, one larger than it is full, one of no size.
        std::vector<Volumes::MountedVolume> mounted;
        for (int i = 0; i < 30; ++i) {
            const QString path = i == 0 ? QStringLiteral("/") : QStringLiteral("/mnt/v%1").arg(i);
            Volumes::ResourceValues values {oddName(i), int64_t {1'000'000'000'000} * (i % 4),
                int64_t {2'000'000'000'000} - int64_t {60'000'000'000} * i, std::nullopt};
            mounted.push_back({path, values});
            volumes.values[path] = values;
        }
        volumes.mounted = mounted;
        // Processes with odd names and absurd usage.
        processes.pids = std::vector<int32_t> {};
        for (int32_t pid = 100; pid < 106; ++pid) {
            processes.pids->push_back(pid);
            processes.processes[pid] = FakeProcessTable::running(
                static_cast<uint64_t>(pid) * 1000, std::numeric_limits<uint64_t>::max() / pid, "/x");
            processes.processes[pid].path = oddName(pid).toStdString();
        }
        // The same store as DashboardRig's, over this machine.
        store = std::make_unique<MetricsStore>(*settings, collectors(), services());
    }

    void advance()
    {
        clock.advance(1.0);
        for (MachHost::ProcessorTicks& t : *mach.ticks) {
            t.user += 70;
            t.system += 25;
            t.idle += 5;
        }
        for (auto& [pid, process] : processes.processes) {
            if (process.usage)
                process.usage->ticks += 5'000'000'000ULL;
        }
    }

    // Every card and the process list, rendered at 2 pixels per point; every text each paints
    // must lie between its sides (a card's within its padding), where no clip cuts it.
    void renderAll(DashboardView& dashboard)
    {
        settleLayouts();
        for (const DashboardCardKind kind : allKinds) {
            MetricCardContainer* card = dashboard.card(kind);
            if (!card->isVisibleTo(&dashboard))
                continue;
            SCOPED_TRACE(static_cast<int>(kind));
            QImage image(card->size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            QPainter painter(&image);
            card->render(&painter);
            expectTextsBetween(PaintedTexts(*card), MetricCardContainer::horizontalPadding,
                card->width() - MetricCardContainer::horizontalPadding);
        }
        QWidget* list = dashboard.processListSlot();
        QImage image(list->size(), QImage::Format_ARGB32_Premultiplied);
        list->render(&image);
        expectTextsBetween(PaintedTexts(*list), 0, list->width());
    }
};

TEST(CardStress, HugeOddAndMissingReadingsStayWithinTheColumn)
{
    StressRig rig;
    rig.settings->setExpandedCards({allKinds.begin(), allKinds.end()});
    DashboardView& view = rig.makeView();
    for (int i = 0; i < 3; ++i) {
        rig.sample();
        rig.advance();
    }
    ASSERT_EQ(rig.store->cpu().coreTiers.empty(), false);
    EXPECT_GT(rig.store->disk().volumes.size(), 3U);
    rig.renderAll(view);

    // Every detail open, in both card styles and with the other switches flipped.
    auto* list = qobject_cast<ProcessListView*>(view.processListSlot());
    ASSERT_NE(list, nullptr);
    list->toggleShowAllFive();
    if (!rig.store->topCPUProcesses().empty())
        list->requestForceQuit(rig.store->topCPUProcesses().front());
    rig.settings->setVisualStyle(DashboardVisualStyle::pastelCards);
    rig.settings->setCompactDashboard(false);
    rig.settings->setTemperatureUnit(TemperatureUnit::fahrenheit);
    rig.settings->setNetworkSpeedInBits(true);
    rig.renderAll(view);
}

TEST(CardStress, BatteryComingAndGoingShowsAndHidesItsCard)
{
    StressRig rig;
    DashboardView& view = rig.makeView();
    rig.sample();
    EXPECT_TRUE(view.card(DashboardCardKind::battery)->isVisibleTo(&view));

    rig.power.sources = std::vector<std::optional<PropertyDictionary>> {};
    rig.sample();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.card(DashboardCardKind::battery)->isVisibleTo(&view));
    rig.renderAll(view);
}

TEST(CardStress, AProcessVanishingBeforeTheClickShowsTheFailure)
{
    StressRig rig;
    rig.makeView();
    rig.sample();
    ASSERT_FALSE(rig.store->topCPUProcesses().empty());
    const ProcessSnapshot row = rig.store->topCPUProcesses().front();
    rig.processes.signalErrors[row.pid] = ESRCH;
    ProcessListView list(*rig.store);

    list.requestForceQuit(row);
    list.confirmForceQuit();

    ASSERT_TRUE(list.actionFeedback().has_value());
    EXPECT_TRUE(list.actionFeedback()->startsWith(QStringLiteral("无法终止进程 (PID ")));
}

} // namespace
