#include "views/dashboard/CPUCardView.h"
#include "views/dashboard/NetworkCardView.h"
#include "views/dashboard/ProcessListView.h"
#include "views/dashboard/ThermalCardView.h"
#include "views/theme/PastelPill.h"

#include "DashboardRig.h"
#include "PaintRecorder.h"
#include "PaintedTexts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// Every card and the process list over a store before its first sample (or a machine without
// sensors, GPU or battery): the empty states draw every text between the card's sides.
TEST(CardViews, EmptyMachineDrawsEveryTextBetweenItsCardsSides)
{
    DashboardRig rig;
    rig.settings->setExpandedCards(
        {DashboardCardKind::cpu, DashboardCardKind::memory, DashboardCardKind::thermal,
            DashboardCardKind::gpu, DashboardCardKind::network, DashboardCardKind::disk});
    DashboardView& view = rig.makeView();
    rig.sample();
    DashboardRig::settleLayouts();
    for (const DashboardCardKind kind :
        {DashboardCardKind::cpu, DashboardCardKind::memory, DashboardCardKind::thermal,
            DashboardCardKind::gpu, DashboardCardKind::network, DashboardCardKind::disk}) {
        SCOPED_TRACE(static_cast<int>(kind));
        MetricCardContainer* card = view.card(kind);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->isExpanded());
        expectTextsBetween(PaintedTexts(*card), MetricCardContainer::horizontalPadding,
            card->width() - MetricCardContainer::horizontalPadding);
    }
    EXPECT_FALSE(view.card(DashboardCardKind::battery)->isVisibleTo(&view));
    auto* list = qobject_cast<ProcessListView*>(view.processListSlot());
    ASSERT_NE(list, nullptr);
    expectTextsBetween(PaintedTexts(*list), 0, list->width());
}

TEST(CardViews, CoreDetailsAndSensorListToggleOnTheirOwn)
{
    DashboardRig rig;
    CPUCardView cpu(*rig.store, *rig.settings);
    ThermalCardView thermal(*rig.store, *rig.settings);
    EXPECT_TRUE(cpu.showCoreDetails());
    EXPECT_FALSE(thermal.showAllSensors());
    cpu.toggleCoreDetails();
    thermal.toggleAllSensors();
    EXPECT_FALSE(cpu.showCoreDetails());
    EXPECT_TRUE(thermal.showAllSensors());
    // Not stored: the settings know only which cards are expanded.
    EXPECT_EQ(rig.settings->expandedCards(), std::set<DashboardCardKind> {DashboardCardKind::memory});
}

ProcessSnapshot row(int32_t pid, const char* name, bool isProtected = false)
{
    ProcessSnapshot process;
    process.pid = pid;
    process.name = QString::fromUtf8(name);
    process.isProtected = isProtected;
    return process;
}

TEST(ProcessListViews, ForceQuitWaitsForConfirmationAndShowsTheOutcome)
{
    DashboardRig rig;
    rig.host.pid = 4242;
    ProcessListView list(*rig.store);

    // A refused process: the store's message, unchanged.
    list.quitGently(row(1, "init"));
    ASSERT_TRUE(list.actionFeedback().has_value());
    EXPECT_EQ(*list.actionFeedback(), QStringLiteral("出于系统安全保护，不允许终止核心进程 “init”。"));

    // The forced quit only asks; cancel sends nothing; a second request replaces the first.
    list.requestForceQuit(row(700, "editor"));
    ASSERT_TRUE(list.confirmingForceKill().has_value());
    list.requestForceQuit(row(701, "viewer"));
    EXPECT_EQ(list.confirmingForceKill()->pid, 701);
    list.cancelForceQuit();
    EXPECT_FALSE(list.confirmingForceKill().has_value());
    EXPECT_EQ(*list.actionFeedback(), QStringLiteral("出于系统安全保护，不允许终止核心进程 “init”。"));

    // A process the scan never read (or that vanished since): the failure with the system's text.
    list.requestForceQuit(row(702, "gone\u200f\x01 name"));
    list.confirmForceQuit();
    EXPECT_FALSE(list.confirmingForceKill().has_value());
    ASSERT_TRUE(list.actionFeedback().has_value());
    EXPECT_TRUE(list.actionFeedback()->startsWith(QStringLiteral("无法终止进程 (PID 702)：")));
    list.dismissFeedback();
    EXPECT_FALSE(list.actionFeedback().has_value());

    // A very long name is cut to the room the confirmation has.
    list.requestForceQuit(row(703, std::string(300, 'x').c_str()));
    list.resize(338, list.heightForWidth(338));
    const PaintedTexts painted(list);
    const auto named = painted.containing(QStringLiteral("xxxx"));
    ASSERT_FALSE(named.empty()) << testing::PrintToString(painted.texts());
    for (const PaintedTexts::Text& text : named)
        EXPECT_TRUE(text.text.contains(QChar(0x2026))) << testing::PrintToString(text);
    expectTextsBetween(painted, 0, list.width());
}

// A confirmation reaches only the process of the row it was asked on, and lasts only while that
// process is listed and the panel is open.
TEST(ProcessListViews, AConfirmationLastsWhileItsProcessIsListedAndThePanelOpen)
{
    DashboardRig rig;
    const auto runAs = [&rig](const char* path, uint64_t startTime) {
        rig.processes.processes[700] = FakeProcessTable::running(0, 5 << 20, path, startTime);
    };
    rig.processes.pids = std::vector<int32_t> {700};
    runAs("/bin/editor", 100);
    rig.sample();
    ProcessListView list(*rig.store);
    list.resize(338, 300);
    list.show();

    // Scans that still list the process keep the confirmation.
    list.requestForceQuit(list.shownRows().at(0));
    rig.sample();
    ASSERT_TRUE(list.confirmingForceKill().has_value());
    EXPECT_EQ(list.confirmingForceKill()->name, QStringLiteral("editor"));

    // The process ended and another has its pid: the next scan drops the confirmation.
    runAs("/bin/shell", 200);
    rig.sample();
    EXPECT_FALSE(list.confirmingForceKill().has_value());
    EXPECT_EQ(list.shownRows().at(0).name, QStringLiteral("shell"));

    // The pid is taken again before any scan shows it: confirming sends nothing to the newcomer.
    list.requestForceQuit(list.shownRows().at(0));
    runAs("/bin/daemon", 300);
    list.confirmForceQuit();
    EXPECT_EQ(list.actionFeedback(), QStringLiteral("无法终止进程 (PID 700)：No such process"));
    EXPECT_EQ(
        rig.processes.signalRequests, (std::vector<FakeProcessTable::SignalRequest> {{700, 200, SIGKILL}}));

    // Closing the panel drops a confirmation; the last outcome stays.
    rig.sample();
    list.requestForceQuit(list.shownRows().at(0));
    list.hide();
    EXPECT_FALSE(list.confirmingForceKill().has_value());
    EXPECT_TRUE(list.actionFeedback().has_value());
}

// The confirmation and the outcome show at the list's end, below the fold of a long column: what
// the user just asked for is scrolled into view.
TEST(ProcessListViews, ANewStripIsScrolledIntoView)
{
    // Where the list's end lies before the strip comes, against the bottom of the column's view.
    for (const bool endInViewBefore : {false, true}) {
        SCOPED_TRACE(endInViewBefore ? "the strip pushes the list's end below the fold"
                                     : "the list's end already lies below the fold");
        DashboardRig rig;
        rig.processes.pids = std::vector<int32_t> {700};
        rig.processes.processes[700] = FakeProcessTable::running(0, 5 << 20, "/bin/editor", 100);
        if (endInViewBefore)
            rig.settings->setExpandedCards({});
        else
            rig.settings->setExpandedCards(
                {DashboardCardKind::cpu, DashboardCardKind::memory, DashboardCardKind::thermal,
                    DashboardCardKind::gpu, DashboardCardKind::network, DashboardCardKind::disk});
        DashboardView& view = rig.makeView();
        rig.sample();
        QCoreApplication::processEvents();
        auto* list = qobject_cast<ProcessListView*>(view.processListSlot());
        ASSERT_NE(list, nullptr);
        QScrollArea* area = view.scrollArea();
        const auto endInView = [&] { return list->mapTo(area->viewport(), QPoint(0, list->height())).y(); };
        if (endInViewBefore) {
            // A view just tall enough for the whole column: nothing to scroll yet.
            ASSERT_LT(endInView() + 12, area->viewport()->height());
            view.resize(view.width(), view.height() - (area->viewport()->height() - endInView() - 12));
            QCoreApplication::processEvents();
            ASSERT_EQ(area->verticalScrollBar()->maximum(), 0);
            ASSERT_EQ(endInView() + 12, area->viewport()->height());
        } else {
            ASSERT_GT(endInView(), area->viewport()->height()) << "the list is not below the fold";
        }

        list->requestForceQuit(list->shownRows().at(0));
        EXPECT_LE(endInView(), area->viewport()->height());
        EXPECT_GT(endInView(), 0);

        list->cancelForceQuit();
        QCoreApplication::processEvents();
        area->verticalScrollBar()->setValue(0);
        list->quitGently(list->shownRows().at(0));
        ASSERT_TRUE(list->actionFeedback().has_value());
        EXPECT_LE(endInView(), area->viewport()->height());
        EXPECT_GT(endInView(), 0);
    }
}

// A row of an application shows the application's icon once it has loaded (off the GUI thread,
// the dot until then); others, and an icon the desktop does not have, the dot.
TEST(ProcessListViews, RowsShowTheirApplicationsIcon)
{
    const QColor magenta(255, 0, 255);
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(magenta);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    ASSERT_TRUE(icon.save(&png, "PNG"));

    DashboardRig rig;
    rig.processes.pids = std::vector<int32_t> {};
    const struct {
        int32_t pid;
        const char* path;
        const char* icon;
    } processes[]
        = {{10, "/bin/app", "test-app"}, {11, "/bin/plain", nullptr}, {12, "/bin/other", "no-such-icon"}};
    for (const auto& p : processes) {
        rig.processes.pids->push_back(p.pid);
        rig.processes.processes[p.pid] = FakeProcessTable::running(0, (20 - p.pid) << 20, p.path);
        if (p.icon != nullptr)
            rig.workspace.executableIcons[QString::fromUtf8(p.path)] = QString::fromUtf8(p.icon);
    }
    rig.workspace.iconImages[QStringLiteral("test-app")] = {png.data(), QStringLiteral("png")};
    rig.sample();
    ProcessListView list(*rig.store);
    list.setSelectedTab(ProcessListView::SortTab::memory);
    list.resize(338, list.heightForWidth(338));
    const auto magentaPixels = [&] {
        QImage image(list.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        list.render(&image);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == magenta ? 1 : 0;
        }
        return count;
    };

    EXPECT_EQ(magentaPixels(), 0) << "the dot until the icon has loaded";
    // One icon of 16 by 16 (its edges may fall between pixels): only the first row's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return magentaPixels() >= 14 * 15; }));
    EXPECT_LE(magentaPixels(), 16 * 16);
}

TEST(ProcessListViews, TabsAndShowMoreKeepTheirOwnState)
{
    DashboardRig rig;
    ProcessListView list(*rig.store);
    EXPECT_EQ(list.selectedTab(), ProcessListView::SortTab::cpu);
    EXPECT_TRUE(list.shownRows().empty());
    list.toggleShowAllFive();
    list.setSelectedTab(ProcessListView::SortTab::memory);
    EXPECT_TRUE(list.showAllFive());
    EXPECT_EQ(list.selectedTab(), ProcessListView::SortTab::memory);
}

} // namespace

namespace {

// The sensor list opens in a 0.15 s ease-in-out: the content's height starts where it was and
// arrives at the list's full height.
TEST(CardViews, SensorListOpensInAnAnimation)
{
    DashboardRig rig;
    rig.smc.addUi8("FNum", 0).addFlt("Tp01", 50).addFlt("Tp02", 60).addFlt("TH00", 40).addKeyCount();
    rig.registry.userClients["AppleSMC"] = rig.smc.opener();
    rig.store = std::make_unique<MetricsStore>(*rig.settings, rig.collectors(), rig.services());
    rig.settings->setExpandedCards({DashboardCardKind::thermal});
    ThermalCardView card(*rig.store, *rig.settings);
    card.resize(338, 400);
    card.show();
    rig.sample();
    QCoreApplication::processEvents();
    ASSERT_NE(card.canvas(), nullptr);
    ASSERT_EQ(rig.store->thermal().sensors.size(), 3U);
    card.canvas()->resize(318, card.canvas()->heightForWidth(318));
    const int closed = card.canvas()->heightForWidth(318);

    card.toggleAllSensors();
    EXPECT_EQ(card.canvas()->heightForWidth(318), closed);
    QTest::qWait(300);
    const int open = card.canvas()->heightForWidth(318);
    EXPECT_GT(open, closed);

    card.toggleAllSensors();
    QTest::qWait(300);
    EXPECT_EQ(card.canvas()->heightForWidth(318), closed);
}

} // namespace

namespace {

// The header pills a card shows now, left to right.
std::vector<QString> pillTexts(const MetricCardContainer& card)
{
    std::vector<QString> texts;
    for (const PastelPill* pill : card.trailingHeader()->findChildren<PastelPill*>()) {
        if (pill->isVisibleTo(card.trailingHeader()))
            texts.push_back(pill->text());
    }
    return texts;
}

TEST(CardViews, ProcessorHeaderFollowsTheGrade)
{
    const struct {
        uint64_t busy;
        std::vector<QString> pills;
        PastelTone tone;
    } cases[] = {
        {40, {QStringLiteral("40.0%")}, PastelTone::blue},
        {80, {QStringLiteral("偏高"), QStringLiteral("80.0%")}, PastelTone::orange},
        {95, {QStringLiteral("高负载"), QStringLiteral("95.0%")}, PastelTone::red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.busy);
        DashboardRig rig;
        CPUCardView card(*rig.store, *rig.settings);
        card.show();
        rig.sample();
        rig.clock.advance(1);
        (*rig.mach.ticks)[0].user += c.busy;
        (*rig.mach.ticks)[0].idle += 100 - c.busy;
        rig.sample();
        EXPECT_EQ(pillTexts(card), c.pills);
        EXPECT_EQ(card.tone(), c.tone);
    }
}

TEST(CardViews, ThermalHeaderShowsTheUnitAndAPlaceholder)
{
    DashboardRig rig;
    {
        ThermalCardView card(*rig.store, *rig.settings);
        card.show();
        rig.sample();
        // No sensors, no fans: status and the placeholder only.
        EXPECT_EQ(pillTexts(card), (std::vector<QString> {QStringLiteral("正常"), QStringLiteral("--")}));
    }

    rig.smc.addUi8("FNum", 1).addFlt("F0Ac", 2000).addFlt("F0Mn", 0).addFlt("F0Mx", 4000).addFlt("Tp01", 50);
    rig.smc.addKeyCount();
    rig.registry.userClients["AppleSMC"] = rig.smc.opener();
    rig.store = std::make_unique<MetricsStore>(*rig.settings, rig.collectors(), rig.services());
    ThermalCardView filled(*rig.store, *rig.settings);
    filled.show();
    rig.sample();
    rig.settings->setTemperatureUnit(TemperatureUnit::fahrenheit);
    EXPECT_EQ(pillTexts(filled),
        (std::vector<QString> {QStringLiteral("正常"), QStringLiteral("2000 RPM"), QStringLiteral("122°F")}));
}

TEST(CardViews, NetworkRatesFollowTheBitsSwitch)
{
    DashboardRig rig;
    NetworkCardView card(*rig.store, *rig.settings);
    card.show();
    rig.sample();
    EXPECT_EQ(pillTexts(card), (std::vector<QString> {QStringLiteral("↓ 0B"), QStringLiteral("↑ 0B")}));
    rig.settings->setNetworkSpeedInBits(true);
    EXPECT_EQ(pillTexts(card), (std::vector<QString> {QStringLiteral("↓ 0b"), QStringLiteral("↑ 0b")}));
}

TEST(ProcessListViews, TabsShowTheStoresListsInTheirOrder)
{
    DashboardRig rig;
    rig.processes.pids = std::vector<int32_t> {};
    // pid, processor ticks added between the scans, memory.
    const struct {
        int32_t pid;
        uint64_t ticks;
        uint64_t memory;
    } processes[] = {{10, 100, 5 << 20}, {11, 300, 1 << 20}, {12, 200, 9 << 20}, {13, 0, 7 << 20}};
    for (const auto& p : processes) {
        rig.processes.pids->push_back(p.pid);
        rig.processes.processes[p.pid]
            = FakeProcessTable::running(0, p.memory, "/bin/p" + std::to_string(p.pid));
    }
    rig.sample();
    rig.clock.advance(1);
    for (const auto& p : processes) {
        rig.processes.processes[p.pid].usage->ticks += p.ticks * 1'000'000;
        rig.processes.processes[p.pid].task->ticks += p.ticks * 1'000'000;
    }
    rig.sample();
    ProcessListView list(*rig.store);

    const auto pids = [&list] {
        std::vector<int32_t> shown;
        for (const ProcessSnapshot& row : list.shownRows())
            shown.push_back(row.pid);
        return shown;
    };
    EXPECT_EQ(pids(), (std::vector<int32_t> {11, 12, 10}));
    list.toggleShowAllFive();
    EXPECT_EQ(pids(), (std::vector<int32_t> {11, 12, 10, 13}));
    list.setSelectedTab(ProcessListView::SortTab::memory);
    EXPECT_EQ(pids(), (std::vector<int32_t> {12, 13, 10, 11}));
}

TEST(ProcessListViews, ATickRepaintsOnlyTheRowsThatLookDifferent)
{
    DashboardRig rig;
    rig.processes.pids = std::vector<int32_t> {10, 11, 12};
    for (const int32_t pid : *rig.processes.pids)
        rig.processes.processes[pid] = FakeProcessTable::running(0, 1 << 20, "/bin/p" + std::to_string(pid));
    // Each tick the processes take these processor ticks (in millions) since the last.
    const auto tick = [&rig](std::initializer_list<uint64_t> ticks) {
        rig.clock.advance(1);
        int32_t pid = 10;
        for (const uint64_t t : ticks) {
            rig.processes.processes[pid].usage->ticks += t * 1'000'000;
            rig.processes.processes[pid].task->ticks += t * 1'000'000;
            ++pid;
        }
        rig.sample();
    };
    rig.sample();
    tick({300, 200, 100});
    ProcessListView list(*rig.store);
    list.resize(338, list.heightForWidth(338));
    list.show();
    tick({300, 200, 100});
    DashboardRig::settleLayouts();
    PaintRecorder paints(list);

    // The same shares again: the same texts, nothing to paint.
    tick({300, 200, 100});
    DashboardRig::settleLayouts();
    EXPECT_TRUE(paints.painted.empty()) << testing::PrintToString(paints.painted);

    // One share moves: its row alone, the header and the others untouched.
    tick({300, 250, 100});
    DashboardRig::settleLayouts();
    ASSERT_EQ(paints.painted.size(), 1U);
    const QRect area = paints.painted.front();
    EXPECT_GT(area.top(), 40);
    EXPECT_LT(area.height(), 40);
    EXPECT_EQ(list.shownRows().at(1).pid, 11);
}

} // namespace
