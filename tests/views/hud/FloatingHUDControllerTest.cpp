/*
 * Drives the controller that shows, hides and places the HUD window, and checks the window, the
 * store's visibility flag and the work each call causes. A running store over fake timers and a
 * fake queue makes that work countable: timers built and samples waiting. The window is made at
 * the first show and kept through later hides, so its position and settings can be checked across
 * them. Placement and clamping are static functions of plain rectangles and are tested from tables
 * without a window.
 */
#include "views/hud/FloatingHUDController.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "views/hud/FloatingHUDContentView.h"
#include "views/hud/FloatingHUDPanel.h"

#include "FakeDesktopWindows.h"
#include "FakeKeyValueStore.h"
#include "FakeMachine.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// A store that has taken its first sample and whose timer runs, and the HUD controller over it.
class Rig : public FakeMachine {
public:
    // The first sample is run to its end before the controller exists, so a test starts with an
    // empty queue and a timer already built. That timer is still uncounted: a test that counts
    // work calls takeWork once beforehand to discard it.
    Rig()
    {
        mach.ticks = std::vector<MachHost::ProcessorTicks> {{}};
        mach.vm = MachHost::VmStatistics {};
        settings = std::make_unique<AppSettings>(defaults);
        store = std::make_unique<MetricsStore>(*settings, collectors(), services());
        store->start();
        queue.runAll();
        hud = std::make_unique<FloatingHUDController>(*store, desktops);
    }

    // Timers built and samples asked for since the last call.
    std::pair<size_t, size_t> takeWork()
    {
        const size_t timersNow = timers.created().size();
        // Read before the queue is run below, which would otherwise leave nothing to count.
        const size_t samples = queue.pendingJobs();
        const std::pair result {timersNow - timersSeen, samples};
        timersSeen = timersNow;
        // Runs the samples asked for, so that the next call counts new ones alone.
        queue.runAll();
        return result;
    }

    FakeKeyValueStore defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<MetricsStore> store;
    // Declared before the controller, which is built over it and must be destroyed first.
    FakeDesktopWindows desktops;
    std::unique_ptr<FloatingHUDController> hud;
    size_t timersSeen = 0;
};

// The first three call the controller; close clicks the button in the window, so it needs a show
// before it.
enum class Op { show, hide, toggle, close };

// One operation and the state expected right after it. The last two numbers are the work since the
// step before: going visible builds a timer and asks for one sample, going hidden builds a timer
// and asks for none, and a call that changes nothing costs nothing.
struct Step {
    Op op;
    bool panelExists;
    bool visible;
    bool storeFlag;
    size_t timersBuilt;
    size_t samplesAsked;
};

// The name becomes part of the test's name, so it must be unique in the table and keep to letters,
// digits and underscores. The steps run in turn on one rig, each starting from the state the last
// one left.
struct Sequence {
    std::string name;
    std::vector<Step> steps;
};

class HUDSequence : public ::testing::TestWithParam<Sequence> { };

TEST_P(HUDSequence, ShowsHidesAndTellsTheStoreOnlyOnAChange)
{
    Rig rig;
    // Drops the timer built by the store's start, which would be counted in the first step.
    rig.takeWork();
    int index = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(index++);
        switch (step.op) {
        case Op::show:
            rig.hud->show();
            break;
        case Op::hide:
            rig.hud->hide();
            break;
        case Op::toggle:
            rig.hud->toggle();
            break;
        case Op::close: {
            FloatingHUDContentView& content = rig.hud->panel()->content();
            const QPointF at = content.closeButtonRect().center();
            // Press and release both fall on the button's centre. sendEvent delivers them before
            // it returns, so the checks below see the result without an event loop.
            QMouseEvent press(
                QEvent::MouseButtonPress, at, content.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
            QMouseEvent release(
                QEvent::MouseButtonRelease, at, content.mapToGlobal(at), Qt::LeftButton, {}, {});
            QApplication::sendEvent(&content, &press);
            QApplication::sendEvent(&content, &release);
            break;
        }
        }
        EXPECT_EQ(rig.hud->panel() != nullptr, step.panelExists);
        EXPECT_EQ(rig.hud->isPanelVisible(), step.visible);
        EXPECT_EQ(rig.store->isHUDVisible(), step.storeFlag);
        // Called in each step, also to clear the counts for the next one.
        const auto [timers, samples] = rig.takeWork();
        EXPECT_EQ(timers, step.timersBuilt);
        EXPECT_EQ(samples, step.samplesAsked);
    }
}

// The fields read: operation, window exists, window visible, store flag, timers, samples. In
// "toggleAlternates" the second step {toggle, true, false, false, 1, 0} keeps the window, clears
// the flag and builds a timer without a sample; the third is a full show again with 1 and 1.
INSTANTIATE_TEST_SUITE_P(Sequences, HUDSequence,
    ::testing::Values(Sequence {"hideBeforeAnyShowMakesNoWindow", {{Op::hide, false, false, false, 0, 0}}},
        Sequence {"showTwiceTellsTheStoreOnce",
            {{Op::show, true, true, true, 1, 1}, {Op::show, true, true, true, 0, 0}}},
        Sequence {"hideAfterShowKeepsTheWindow",
            {{Op::show, true, true, true, 1, 1}, {Op::hide, true, false, false, 1, 0},
                {Op::hide, true, false, false, 0, 0}}},
        Sequence {"toggleAlternates",
            {{Op::toggle, true, true, true, 1, 1}, {Op::toggle, true, false, false, 1, 0},
                {Op::toggle, true, true, true, 1, 1}}},
        Sequence {
            "closeButtonHides", {{Op::show, true, true, true, 1, 1}, {Op::close, true, false, false, 1, 0}}}),
    [](const auto& test) { return test.param.name; });

// The flag is set on the store directly, so it is on without a window. hide must therefore go by
// the flag and not stop because there is no panel; clearing it builds one timer, and no window is
// made on the way.
TEST(FloatingHUDController, HideWithTheStoreFlagSetButNoWindowClearsTheFlag)
{
    Rig rig;
    rig.store->setHUDVisible(true);
    rig.takeWork();
    rig.hud->hide();
    EXPECT_FALSE(rig.store->isHUDVisible());
    EXPECT_EQ(rig.hud->panel(), nullptr);
    EXPECT_EQ(rig.takeWork().first, 1u);
}

TEST(FloatingHUDController, WindowFloatsWithoutFocusOnEveryDesktopAndReturnsWhereItWasLeft)
{
    Rig rig;
    rig.hud->show();
    FloatingHUDPanel* panel = rig.hud->panel();
    ASSERT_NE(panel, nullptr);
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(panel->windowType(), Qt::Tool);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel->width(), 296);
    // The fake records the windows put on all desktops, so the panel is looked up there by its
    // window id.
    EXPECT_NE(std::find(rig.desktops.allDesktops.begin(), rig.desktops.allDesktops.end(), panel->winId()),
        rig.desktops.allDesktops.end());

    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is the last column inside, one less than the edge, hence the + 1. On a work
    // area 1280 wide starting at 0, x is 1279 + 1 - 20 - 296 = 964.
    EXPECT_EQ(panel->pos(), QPoint(work.right() + 1 - 20 - 296, work.top() + 20));
    panel->move(40, 50);
    rig.hud->hide();
    rig.hud->show();
    // The second show must not place the window afresh at the top right.
    EXPECT_EQ(panel->pos(), QPoint(40, 50));
}

// Presses the panel's background at `from`, moves to `to` and lets go, in screen coordinates.
void drag(FloatingHUDPanel& panel, QPoint from, QPoint to)
{
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        // The local position is worked out at each send, because the panel has moved since the
        // event before; the global one is the fixed reference.
        QMouseEvent event(type, QPointF(panel.mapFromGlobal(at)), QPointF(at), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(&panel, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // A stop half way shows that the moves do not add up wrongly: the end position must depend on
    // the whole distance from the press.
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, {});
}

TEST(FloatingHUDController, DraggingTheBackgroundMovesTheWindowAndKeepsItOnScreen)
{
    Rig rig;
    rig.hud->show();
    FloatingHUDPanel& panel = *rig.hud->panel();
    panel.move(100, 100);
    // The pointer goes 50 left and 80 down, so the window goes from (100, 100) to (50, 180).
    drag(panel, QPoint(200, 105), QPoint(150, 185));
    EXPECT_EQ(panel.pos(), QPoint(50, 180));

    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Taken 50 points right of the window's left edge and 5 below its top, then dropped 400 beyond
    // the screen. The height does not change, and the window stops with its right edge on the work
    // area's.
    drag(panel, QPoint(100, 185), QPoint(work.right() + 400, 185));
    EXPECT_EQ(panel.pos(), QPoint(work.right() + 1 - panel.width(), 180));
    rig.hud->hide();
    rig.hud->show();
    EXPECT_EQ(panel.pos(), QPoint(work.right() + 1 - panel.width(), 180));
}

TEST(FloatingHUDController, AWindowLeftOutsideTheScreensComesBackWhenShownAgain)
{
    // As when the screen it was on is removed while it is hidden.
    Rig rig;
    rig.hud->show();
    FloatingHUDPanel& panel = *rig.hud->panel();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    rig.hud->hide();
    // Moved while hidden and without a drag, so the clamping of a drop has no part in it: show
    // itself must check the position.
    panel.move(work.right() + 2000, work.bottom() + 2000);
    rig.hud->show();
    EXPECT_TRUE(work.contains(QRect(panel.pos(), panel.size()))) << panel.pos().x() << "," << panel.pos().y();
}

// A stored setting and the opacity the window ends up with.
struct OpacityCase {
    double stored;
    double applied;
};

class HUDOpacityCase : public ::testing::TestWithParam<OpacityCase> { };

// First the settings are applied with no window, which must not create one. Then a show and a hide
// leave a hidden window, and applying them again must change its opacity and click-through without
// showing it or setting the store's flag.
TEST_P(HUDOpacityCase, WindowSettingsAreAppliedOnlyToAnExistingWindow)
{
    Rig rig;
    rig.settings->setHudOpacity(GetParam().stored);
    rig.settings->setHudClickThrough(true);
    rig.hud->applyWindowSettings();
    EXPECT_EQ(rig.hud->panel(), nullptr);

    rig.hud->show();
    rig.hud->hide();
    rig.settings->setHudClickThrough(false);
    rig.hud->applyWindowSettings();
    FloatingHUDPanel* panel = rig.hud->panel();
    // The tolerance leaves room for an opacity kept in steps of 1/255, where 0.45 becomes 114/255,
    // about 0.447.
    EXPECT_NEAR(panel->windowOpacity(), GetParam().applied, 0.005);
    EXPECT_FALSE(panel->isClickThrough());
    EXPECT_FALSE(rig.hud->isPanelVisible()) << "applying the settings does not show the window";
    EXPECT_FALSE(rig.store->isHUDVisible());

    rig.settings->setHudClickThrough(true);
    rig.hud->applyWindowSettings();
    EXPECT_TRUE(panel->isClickThrough());
    ASSERT_NE(panel->windowHandle(), nullptr);
    // Read from the QWindow, the object that stands for the native window, and not just from the
    // widget.
    EXPECT_TRUE(panel->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the other flags stay";
}

// Finite values are held between 0.45 and 1: 0.1, 0 and -3 rise to 0.45, and 7.5 falls to 1. NaN
// and infinity give 0.92 instead, so infinity does not count as merely too large. A check for them
// has to come before the clamping, as comparisons with NaN are false.
INSTANTIATE_TEST_SUITE_P(Values, HUDOpacityCase,
    ::testing::Values(OpacityCase {0.92, 0.92}, OpacityCase {0.45, 0.45}, OpacityCase {1.0, 1.0},
        OpacityCase {0.1, 0.45}, OpacityCase {0.0, 0.45}, OpacityCase {-3, 0.45}, OpacityCase {7.5, 1.0},
        OpacityCase {std::numeric_limits<double>::quiet_NaN(), 0.92},
        OpacityCase {std::numeric_limits<double>::infinity(), 0.92}));

TEST(FloatingHUDController, WithoutACompositorTheCornersAreCutFromTheWindow)
{
    Rig rig;
    // Set before the first show, since the window's translucency is settled when it is made.
    rig.desktops.compositing = false;
    rig.hud->show();
    // An empty mask means an uncut window, so this has to hold before the points below say
    // anything.
    EXPECT_FALSE(rig.hud->panel()->mask().isEmpty());
    EXPECT_FALSE(rig.hud->panel()->mask().contains(QPoint(0, 0)));
    // Half of the 296 points across, well away from the rounded corners.
    EXPECT_TRUE(rig.hud->panel()->mask().contains(QPoint(148, 60)));

    // A compositor that starts later cannot make the opaque window translucent: the cut stays.
    rig.desktops.compositing = true;
    rig.hud->hide();
    rig.hud->show();
    EXPECT_FALSE(rig.hud->panel()->mask().isEmpty());
}

TEST(FloatingHUDController, UnderACompositorTheWindowIsTranslucentAndUncut)
{
    Rig rig;
    rig.hud->show();
    EXPECT_TRUE(rig.hud->panel()->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(rig.hud->panel()->mask().isEmpty());
}

// A work area, absent when there is no screen, and the top left corner expected for a window of
// 296 by 140.
struct PlacementCase {
    std::string name;
    std::optional<QRect> workArea;
    QPoint expected;
};

class HUDPlacement : public ::testing::TestWithParam<PlacementCase> { };

TEST_P(HUDPlacement, OpensTwentyPointsFromTheTopRightOfTheWorkArea)
{
    EXPECT_EQ(
        FloatingHUDController::initialTopLeft(GetParam().workArea, QSize(296, 140)), GetParam().expected);
}

// x is the area's right edge less 20 and the width of 296, 316 in all; y is its top plus 20. On
// the second screen that is 1280 + 1024 - 316 = 1988 and 100 + 20 = 120, so the area's own origin
// must be counted in. Without a screen the answer is the origin.
INSTANTIATE_TEST_SUITE_P(Screens, HUDPlacement,
    ::testing::Values(PlacementCase {"fullScreen", QRect(0, 0, 1280, 800), QPoint(1280 - 316, 20)},
        PlacementCase {"underATopPanel", QRect(0, 26, 1920, 1054), QPoint(1920 - 316, 46)},
        PlacementCase {"secondScreen", QRect(1280, 100, 1024, 768), QPoint(1280 + 1024 - 316, 120)},
        PlacementCase {"noScreen", std::nullopt, QPoint(0, 0)}),
    [](const auto& test) { return test.param.name; });

// A window's frame where it was dropped, the work areas of the screens, and the top left corner it
// should end at.
struct ClampCase {
    std::string name;
    QRect frame;
    QList<QRect> areas;
    QPoint expected;
};

class HUDDragClamp : public ::testing::TestWithParam<ClampCase> { };

TEST_P(HUDDragClamp, ADropOffScreenIsBroughtBackInside)
{
    EXPECT_EQ(FloatingHUDController::keptInside(GetParam().frame, GetParam().areas), GetParam().expected);
}

// Two screens side by side without a gap, the right one 32 points shorter, so there is empty space
// below it that belongs to neither.
const QRect left(0, 0, 1280, 800);
const QRect right(1280, 0, 1024, 768);

// A frame covered by the screens together stays: at x 1200 it has 80 points on the left screen and
// 216 on the right. One sticking out is pushed into a single screen: 2200 + 296 passes 2304, so x
// becomes 2008, and 700 + 140 passes 768, so y becomes 628. At y 780 the frame touches neither
// screen and goes to the one above it. When the frame is larger than the area its top left corner
// wins, giving (0, 0) and not 300 - 400 = -100. With no screens it stays put.
INSTANTIATE_TEST_SUITE_P(Drops, HUDDragClamp,
    ::testing::Values(ClampCase {"inside", QRect(100, 100, 296, 140), {left}, QPoint(100, 100)},
        ClampCase {"pastTheRight", QRect(1200, 100, 296, 140), {left}, QPoint(1280 - 296, 100)},
        ClampCase {"aboveTheTop", QRect(300, -90, 296, 140), {left}, QPoint(300, 0)},
        ClampCase {"pastTheBottomLeft", QRect(-50, 700, 296, 140), {left}, QPoint(0, 800 - 140)},
        ClampCase {"farAway", QRect(5000, 5000, 296, 140), {left}, QPoint(1280 - 296, 800 - 140)},
        ClampCase {"acrossTwoScreensStays", QRect(1200, 100, 296, 140), {left, right}, QPoint(1200, 100)},
        ClampCase {
            "mostlyOnTheSecond", QRect(2200, 700, 296, 140), {left, right}, QPoint(2304 - 296, 768 - 140)},
        ClampCase {
            "belowTheShorterScreen", QRect(1500, 780, 296, 140), {left, right}, QPoint(1500, 768 - 140)},
        ClampCase {"largerThanTheArea", QRect(-20, -20, 400, 300), {QRect(0, 0, 300, 200)}, QPoint(0, 0)},
        ClampCase {"noScreens", QRect(-500, -500, 296, 140), {}, QPoint(-500, -500)}),
    [](const auto& test) { return test.param.name; });

} // namespace
