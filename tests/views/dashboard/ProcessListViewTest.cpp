#include "views/dashboard/ProcessListView.h"
#include "views/dashboard/DashboardHeaderBar.h"
#include "views/dashboard/DashboardView.h"
#include "views/dashboard/HeaderActionButton.h"

#include "DashboardRig.h"
#include "PaintRecorder.h"
#include "PaintedTexts.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <map>

#include <gtest/gtest.h>

namespace {

using Action = ProcessListPainter::Action;
using SignalRequest = FakeProcessTable::SignalRequest;

// A rig whose processes 10, 11 and 12 run /bin/p10 ... /bin/p12 (started at 1), and a list over
// its store, shown at the dashboard's width.
class ListRig : public DashboardRig {
public:
    ListRig()
    {
        processes.pids = std::vector<int32_t> {10, 11, 12};
        for (const int32_t pid : *processes.pids)
            processes.processes[pid] = FakeProcessTable::running(0, 1 << 20, "/bin/p" + std::to_string(pid));
        sample();
        tick({{10, 300}, {11, 200}, {12, 100}});
        list = std::make_unique<ProcessListView>(*store);
        list->resize(
            ProcessListPainter::naturalWidth, list->heightForWidth(ProcessListPainter::naturalWidth));
        // Away from where the pointer is, so that only the test's own moves reach it.
        list->move(400, 400);
        list->show();
        tick({{10, 300}, {11, 200}, {12, 100}});
        paint();
    }

    // A paint of the list as it is now (which also places its controls).
    void paint()
    {
        QImage image(list->size(), QImage::Format_ARGB32_Premultiplied);
        list->render(&image);
    }

    // One scan a second later, the processes having taken these processor ticks (in millions).
    void tick(const std::map<int32_t, uint64_t>& ticks)
    {
        clock.advance(1);
        for (const auto& [pid, t] : ticks) {
            processes.processes[pid].usage->ticks += t * 1'000'000;
            processes.processes[pid].task->ticks += t * 1'000'000;
        }
        sample();
        settleLayouts();
    }

    std::vector<int32_t> shownPIDs() const
    {
        std::vector<int32_t> pids;
        for (const ProcessSnapshot& row : list->shownRows())
            pids.push_back(row.pid);
        return pids;
    }

    void send(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::NoButton)
    {
        QMouseEvent event(type, at, list->mapToGlobal(at), button,
            button == Qt::NoButton ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(list.get(), &event);
    }
    // The pointer onto a row, painted with its actions.
    void hover(std::size_t row)
    {
        paint();
        send(QEvent::MouseMove, list->rowArea(row).value().center());
        paint();
    }
    void click(ProcessListView::Control control)
    {
        const QPointF at = list->controlArea(control).value().center();
        send(QEvent::MouseMove, at);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton);
    }
    void leave()
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(list.get(), &leave);
    }

    std::unique_ptr<ProcessListView> list;
};

// The rows stand still under the pointer: a click aimed at a row's quit button reaches that
// row's process, however the shares moved meanwhile; the rows sort again once the pointer left.
TEST(ProcessListOrder, RowsHoldStillUnderThePointer)
{
    ListRig rig;
    ASSERT_EQ(rig.shownPIDs(), (std::vector<int32_t> {10, 11, 12}));
    rig.hover(0);
    ASSERT_EQ(rig.list->hoveredPID(), 10);

    // The two busiest swap places: the rows keep theirs and show the new shares.
    rig.tick({{10, 100}, {11, 200}, {12, 300}});
    EXPECT_TRUE(rig.list->isOrderHeld());
    EXPECT_EQ(rig.shownPIDs(), (std::vector<int32_t> {10, 11, 12}));
    EXPECT_EQ(ProcessListPainter::valueText(ProcessSortTab::cpu, rig.list->shownRows().at(0)),
        QStringLiteral("10.0%"));
    rig.paint();
    rig.click({Action::gentleQuit, 0});
    EXPECT_EQ(rig.processes.signalRequests, (std::vector<SignalRequest> {{10, 1, SIGTERM}}));

    rig.leave();
    EXPECT_FALSE(rig.list->isOrderHeld());
    EXPECT_EQ(rig.shownPIDs(), (std::vector<int32_t> {12, 11, 10}));
}

// A waiting confirmation holds the rows too, with the pointer away; settling it lets them go.
TEST(ProcessListOrder, AWaitingConfirmationHoldsTheRows)
{
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        ListRig rig;
        rig.hover(1);
        rig.click({Action::forceQuit, 1});
        rig.leave();
        ASSERT_EQ(rig.list->confirmingForceKill()->pid, 11);
        rig.tick({{10, 100}, {11, 200}, {12, 300}});
        EXPECT_EQ(rig.shownPIDs(), (std::vector<int32_t> {10, 11, 12}));
        if (confirm)
            rig.list->confirmForceQuit();
        else
            rig.list->cancelForceQuit();
        EXPECT_EQ(rig.shownPIDs(), (std::vector<int32_t> {12, 11, 10}));
        EXPECT_EQ(rig.processes.signalRequests,
            confirm ? (std::vector<SignalRequest> {{11, 1, SIGKILL}}) : std::vector<SignalRequest> {});
    }
}

// A tick in which the first row's pid was reused by a process of the same name and share paints
// nothing; the row's actions still reach the process it now shows, by the pointer and by the
// keyboard.
TEST(ProcessListOrder, AnUnchangedLookingRowActsOnTheProcessItNowShows)
{
    for (const bool keyboard : {false, true}) {
        SCOPED_TRACE(keyboard ? "keyboard" : "pointer");
        ListRig rig;
        if (keyboard) {
            rig.list->activateWindow();
            rig.list->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < 2; ++i) {
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QApplication::sendEvent(rig.list.get(), &tab);
            }
            ASSERT_EQ(rig.list->focusedControl(), (ProcessListView::Control {Action::gentleQuit, 0}));
        } else {
            rig.hover(0);
        }
        DashboardRig::settleLayouts();
        PaintRecorder paints(*rig.list);
        auto reused = FakeProcessTable::running(0, 1 << 20, "/bin/p10", 2);
        reused.usage->ticks = rig.processes.processes[10].usage->ticks;
        reused.task->ticks = rig.processes.processes[10].task->ticks;
        rig.processes.processes[10] = reused;
        rig.tick({{10, 300}, {11, 200}, {12, 100}});
        ASSERT_TRUE(paints.painted.empty()) << testing::PrintToString(paints.painted);

        if (keyboard) {
            QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
            QApplication::sendEvent(rig.list.get(), &space);
        } else {
            rig.click({Action::gentleQuit, 0});
        }
        EXPECT_EQ(rig.processes.signalRequests, (std::vector<SignalRequest> {{10, 2, SIGTERM}}));
        EXPECT_EQ(rig.list->actionFeedback(), QStringLiteral("已请求退出 p10"));
    }
}

// The process of a waiting confirmation starts another program (same pid and start time): the
// row shows the new name and the confirmation goes, so nothing is sent for the old one.
TEST(ProcessListOrder, AConfirmationEndsWhenItsProcessRunsAnotherProgram)
{
    ListRig rig;
    rig.processes.processes[10].path = "/bin/victimA-exec";
    rig.tick({{10, 300}, {11, 200}, {12, 100}});
    rig.hover(0);
    rig.click({Action::forceQuit, 0});
    ASSERT_EQ(rig.list->confirmingForceKill()->name, QStringLiteral("victimA-exec"));

    rig.processes.processes[10].path = "/bin/innocentB";
    rig.tick({{10, 300}, {11, 200}, {12, 100}});
    EXPECT_FALSE(rig.list->confirmingForceKill().has_value());
    EXPECT_EQ(rig.list->shownRows().at(0).name, QStringLiteral("innocentB"));
    rig.list->confirmForceQuit();
    EXPECT_TRUE(rig.processes.signalRequests.empty());
}

// The confirmation cuts a long name in its middle, keeping its ends, the quotes and the question
// mark whole, within the strip.
TEST(ProcessListOrder, TheConfirmationCutsALongNameInItsMiddle)
{
    const struct {
        const char* name;
        bool cut;
    } cases[] = {
        {"editor", false},
        {"an-extremely-long-process-name-that-tells-itself-apart-at-its-end-B", true},
        {"一个名字非常非常非常非常非常非常非常非常非常长的进程-尾", true},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80 emoji emoji emoji emoji emoji emoji emoji end",
            true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListRig rig;
        ProcessSnapshot process = rig.list->shownRows().at(0);
        process.name = QString::fromUtf8(c.name);
        rig.list->requestForceQuit(process);
        rig.list->resize(
            ProcessListPainter::naturalWidth, rig.list->heightForWidth(ProcessListPainter::naturalWidth));
        const PaintedTexts painted(*rig.list);
        // The strip's text comes in runs of one script each, left of the cancel button.
        const auto cancel = painted.containing(QStringLiteral("取消"));
        ASSERT_EQ(cancel.size(), 1U) << testing::PrintToString(painted.texts());
        std::vector<PaintedTexts::Text> runs;
        for (const PaintedTexts::Text& run : painted.texts()) {
            if (std::abs(run.box.center().y() - cancel.front().box.center().y()) < 4
                && run.box.right() <= cancel.front().box.left())
                runs.push_back(run);
        }
        std::sort(runs.begin(), runs.end(),
            [](const auto& a, const auto& b) { return a.box.left() < b.box.left(); });
        QString text;
        for (const PaintedTexts::Text& run : runs)
            text += run.text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("强制结束 “"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("”？"))) << text.toStdString();
        const QString name = process.name;
        if (c.cut) {
            EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
            EXPECT_TRUE(text.startsWith(QStringLiteral("强制结束 “") + name.left(2))) << text.toStdString();
            EXPECT_TRUE(text.endsWith(name.right(2) + QStringLiteral("”？"))) << text.toStdString();
        } else {
            EXPECT_EQ(text, QStringLiteral("强制结束 “editor”？"));
        }
        expectTextsBetween(painted, 0, rig.list->width());
    }
}

} // namespace

namespace {

// Where the keyboard is in the dashboard: a header button by its action, a control of the list.
std::string focusIn(DashboardView& view)
{
    QWidget* focus = QApplication::focusWidget();
    for (const auto& [action, name] : {std::pair {HeaderAction::expandAll, "expand"},
             std::pair {HeaderAction::hud, "hud"}, std::pair {HeaderAction::preferences, "preferences"}}) {
        if (focus == view.headerBar()->button(action))
            return name;
    }
    auto* list = qobject_cast<ProcessListView*>(view.processListSlot());
    if (focus == list && list->focusedControl()) {
        const ProcessListView::Control control = *list->focusedControl();
        const char* names[] = {"cpu", "memory", "gentle", "force", "more", "cancel", "confirm", "dismiss"};
        std::string name = names[static_cast<int>(control.action)];
        if (control.action == Action::gentleQuit || control.action == Action::forceQuit)
            name += std::to_string(control.row);
        return name;
    }
    return focus == nullptr ? "nothing" : focus->metaObject()->className();
}

void key(DashboardView& view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &view;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

QImage rendered(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

// Tab goes through the header's buttons, the list's tabs and each row's actions, and round;
// Shift+Tab back; Space and Return press what the keyboard is on.
TEST(DashboardKeyboard, TabReachesEveryControlAndSpaceOrReturnPressesIt)
{
    DashboardRig rig;
    rig.processes.pids = std::vector<int32_t> {10, 11};
    for (const int32_t pid : *rig.processes.pids)
        rig.processes.processes[pid] = FakeProcessTable::running(0, 1 << 20, "/bin/p" + std::to_string(pid));
    rig.processes.processes[11].path = "/usr/bin/Xorg";
    DashboardView& view = rig.makeView();
    rig.sample();
    view.activateWindow();
    DashboardRig::settleLayouts();
    ASSERT_EQ(QApplication::activeWindow(), &view);

    std::vector<std::string> order;
    for (int i = 0; i < 8; ++i) {
        key(view, Qt::Key_Tab);
        order.push_back(focusIn(view));
    }
    // The protected row offers no action.
    EXPECT_EQ(order,
        (std::vector<std::string> {
            "expand", "hud", "preferences", "cpu", "memory", "gentle0", "force0", "expand"}));
    key(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusIn(view), "force0");
    key(view, Qt::Key_Backtab, Qt::ShiftModifier);
    key(view, Qt::Key_Backtab, Qt::ShiftModifier);
    key(view, Qt::Key_Return);
    auto* list = qobject_cast<ProcessListView*>(view.processListSlot());
    EXPECT_EQ(list->selectedTab(), ProcessSortTab::memory);

    // The forced quit through its confirmation, by keys alone.
    key(view, Qt::Key_Tab);
    key(view, Qt::Key_Tab);
    ASSERT_EQ(focusIn(view), "force0");
    key(view, Qt::Key_Space);
    ASSERT_TRUE(list->confirmingForceKill().has_value());
    key(view, Qt::Key_Tab);
    EXPECT_EQ(focusIn(view), "cancel");
    key(view, Qt::Key_Tab);
    EXPECT_EQ(focusIn(view), "confirm");
    key(view, Qt::Key_Return);
    EXPECT_EQ(rig.processes.signalRequests, (std::vector<SignalRequest> {{10, 1, SIGKILL}}));
    // The strip it was on went; the keyboard is on the outcome's dismiss button.
    EXPECT_EQ(focusIn(view), "dismiss");

    // The header's buttons by key.
    for (int i = 0; i < 2; ++i)
        key(view, Qt::Key_Tab);
    ASSERT_EQ(focusIn(view), "hud");
    key(view, Qt::Key_Space);
    key(view, Qt::Key_Tab);
    key(view, Qt::Key_Enter);
    EXPECT_EQ(rig.hudToggles, 1);
    EXPECT_EQ(rig.preferencesOpened, 1);
}

// The ring shows where the keyboard is: on a header button and on a control of the list.
TEST(DashboardKeyboard, TheKeyboardsControlIsRinged)
{
    DashboardRig rig;
    rig.processes.pids = std::vector<int32_t> {10};
    rig.processes.processes[10] = FakeProcessTable::running(0, 1 << 20, "/bin/p10");
    DashboardView& view = rig.makeView();
    rig.sample();
    view.activateWindow();
    DashboardRig::settleLayouts();
    HeaderActionButton* hud = view.headerBar()->button(HeaderAction::hud);
    auto* list = qobject_cast<ProcessListView*>(view.processListSlot());

    const QImage hudBefore = rendered(*hud);
    const QImage listBefore = rendered(*list);
    hud->setFocus(Qt::TabFocusReason);
    EXPECT_NE(rendered(*hud), hudBefore);
    // A click's focus shows none.
    hud->clearFocus();
    hud->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(rendered(*hud), hudBefore);

    list->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 2; ++i)
        key(view, Qt::Key_Tab);
    ASSERT_EQ(focusIn(view), "gentle0");
    const QImage listFocused = rendered(*list);
    const QRect ring
        = list->controlArea({Action::gentleQuit, 0}).value().toAlignedRect().adjusted(-3, -3, 3, 3);
    // The ring around the gentle quit button: pixels there changed, while the header did not.
    EXPECT_NE(listFocused.copy(ring), listBefore.copy(ring));
    EXPECT_EQ(listFocused.copy(0, 0, list->width(), 30), listBefore.copy(0, 0, list->width(), 30));
}

// The header's buttons show only symbols; each is named as its badge names it, in each state.
TEST(DashboardKeyboard, HeaderButtonsAreNamedAsTheirBadges)
{
    DashboardRig rig;
    DashboardView& view = rig.makeView();
    const auto names = [&view] {
        std::vector<QString> all;
        for (const HeaderAction action :
            {HeaderAction::expandAll, HeaderAction::hud, HeaderAction::preferences})
            all.push_back(view.headerBar()->button(action)->accessibleName());
        return all;
    };
    EXPECT_EQ(names(),
        (std::vector<QString> {
            QStringLiteral("展示详细信息"), QStringLiteral("开启悬浮窗"), QStringLiteral("打开设置界面")}));
    view.expandOrCollapseAll();
    rig.store->setHUDVisible(true);
    EXPECT_EQ(names(),
        (std::vector<QString> {
            QStringLiteral("展示缩略信息"), QStringLiteral("关闭悬浮窗"), QStringLiteral("打开设置界面")}));
}

} // namespace

namespace {

// A screen reader finds each painted control of the list, named, and can press it.
TEST(DashboardKeyboard, TheListsControlsAreNamedForScreenReaders)
{
    ListRig rig;
    rig.hover(0);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rig.list.get());
    ASSERT_NE(list, nullptr);
    std::vector<QString> names;
    for (int i = 0; i < list->childCount(); ++i)
        names.push_back(list->child(i)->text(QAccessible::Name));
    const QString gentle = QStringLiteral("温和退出 (SIGTERM)");
    const QString force = QStringLiteral("强制退出 (SIGKILL)");
    EXPECT_EQ(names,
        (std::vector<QString> {
            QStringLiteral("CPU"), QStringLiteral("内存"), gentle, force, gentle, force, gentle, force}));
    // The hovered row's buttons show, and say whose they are; the others' are hidden.
    QAccessibleInterface* firstQuit = list->child(2);
    EXPECT_EQ(firstQuit->text(QAccessible::Description), QStringLiteral("p10"));
    EXPECT_FALSE(firstQuit->state().invisible);
    EXPECT_TRUE(list->child(4)->state().invisible);
    EXPECT_EQ(list->childAt(firstQuit->rect().center().x(), firstQuit->rect().center().y()), firstQuit);

    list->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(rig.list->confirmingForceKill().has_value());
    ASSERT_EQ(list->childCount(), 10);
    EXPECT_EQ(list->child(9)->text(QAccessible::Name), QStringLiteral("强制结束"));
    EXPECT_EQ(list->child(9)->text(QAccessible::Description), QStringLiteral("p10"));
    list->child(8)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(rig.list->confirmingForceKill().has_value());
    EXPECT_TRUE(rig.processes.signalRequests.empty());
}

} // namespace

namespace {

// The keyboard moving through the list below the fold of a long column scrolls along.
TEST(DashboardKeyboard, TheKeyboardsControlIsScrolledIntoView)
{
    DashboardRig rig;
    rig.processes.pids = std::vector<int32_t> {10, 11, 12, 13};
    for (const int32_t pid : *rig.processes.pids)
        rig.processes.processes[pid] = FakeProcessTable::running(0, 1 << 20, "/bin/p" + std::to_string(pid));
    rig.settings->setExpandedCards(
        {DashboardCardKind::cpu, DashboardCardKind::memory, DashboardCardKind::thermal,
            DashboardCardKind::gpu, DashboardCardKind::network, DashboardCardKind::disk});
    DashboardView& view = rig.makeView();
    rig.sample();
    view.activateWindow();
    DashboardRig::settleLayouts();
    auto* list = qobject_cast<ProcessListView*>(view.processListSlot());
    QWidget* viewport = view.scrollArea()->viewport();
    const auto inView = [&](QRect area) {
        const QRect shown(list->mapTo(viewport, area.topLeft()), area.size());
        return viewport->rect().contains(shown);
    };
    ASSERT_FALSE(inView(list->rect())) << "the list is not below the fold";

    // In from the end: the show-more toggle, at the list's end.
    list->setFocus(Qt::BacktabFocusReason);
    ASSERT_EQ(focusIn(view), "more");
    EXPECT_TRUE(inView({0, list->height() - 20, list->width(), 20}));
    // Back to the first row's actions: its row.
    for (int i = 0; i < 6; ++i)
        key(view, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusIn(view), "gentle0");
    DashboardRig::settleLayouts();
    EXPECT_TRUE(inView(list->rowArea(0).value().toAlignedRect()));
}

} // namespace
