#include "views/dashboard/PopoverPanelController.h"

#include "FakeGlobalInputMonitor.h"
#include "views/dashboard/HeaderActionButton.h"
#include "views/dashboard/PopoverBubbleContainer.h"
#include "views/dashboard/PopoverPlacement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Another window of the program, counting the keys it is given.
class KeyCounter final : public QWidget {
public:
    int escapes = 0;
    int others = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override { ++(event->key() == Qt::Key_Escape ? escapes : others); }
};

class PopoverPanelControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller.setOnDidClose([this] { ++closes; });
        other.setGeometry(20, 20, 100, 100);
        other.show();
    }

    void configure()
    {
        content = new QWidget;
        controller.configure(content);
    }

    // An anchor at the top-right of the primary screen, like the status strip's last item.
    static QRect topRight()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        return {screen.right() - 30, screen.top(), 24, 24};
    }
    static PopoverPanelController::Anchor topRightAnchor()
    {
        return [] { return topRight(); };
    }

    static void pressKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&target, &press);
    }

    static void nextTurns() { QCoreApplication::processEvents(); }

    FakeGlobalInputMonitor input;
    PopoverPanelController controller {input};
    QWidget* content = nullptr;
    KeyCounter other;
    int closes = 0;
};

TEST_F(PopoverPanelControllerTest, DoesNothingBeforeItIsConfigured)
{
    controller.show(topRightAnchor());
    controller.close();
    EXPECT_EQ(controller.panel(), nullptr);
    EXPECT_FALSE(controller.isShown());
    EXPECT_TRUE(input.log.empty());
    EXPECT_EQ(closes, 0);
}

TEST_F(PopoverPanelControllerTest, PlacedUnderTheAnchorOnTheAnchorsScreen)
{
    configure();
    ASSERT_NE(controller.panel(), nullptr);
    EXPECT_EQ(controller.panel()->size(), QSize(372, 632));
    EXPECT_FALSE(controller.isShown());

    const QRect anchor = topRight();
    controller.show(topRightAnchor());
    ASSERT_TRUE(controller.isShown());
    const PopoverPlacement expected = PopoverPlacement::place(
        QRectF(anchor), QRectF(QGuiApplication::primaryScreen()->availableGeometry()));
    EXPECT_EQ(QRectF(controller.panel()->geometry()), expected.frame);
    EXPECT_DOUBLE_EQ(controller.panel()->caretOffset(), expected.caretOffset);
    EXPECT_GT(expected.caretOffset, 0);
    // The content fills the bubble: 364 wide under the caret, 4 points off the bottom.
    EXPECT_EQ(content->parentWidget(), controller.panel());
    EXPECT_EQ(content->geometry(), QRect(4, 7, 364, int(expected.height) - 11));
}

// As when the screen shrinks under the open panel: the status item moves with the screen's edge,
// and the panel follows it by the placement rules, still shown, with the same monitors.
TEST_F(PopoverPanelControllerTest, AScreenChangeWhileShownPlacesThePanelAgain)
{
    configure();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    QRect anchor = topRight();
    controller.show([&anchor] { return anchor; });
    ASSERT_EQ(
        QRectF(controller.panel()->geometry()), PopoverPlacement::place(QRectF(anchor), QRectF(area)).frame);

    const struct {
        const char* name;
        QRect anchor;
        void (QScreen::*signal)(const QRect&);
    } cases[] {
        {"work area", {area.left() + 300, area.top(), 24, 24}, &QScreen::availableGeometryChanged},
        {"screen size", {area.left(), area.top(), 24, 24}, &QScreen::geometryChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        anchor = c.anchor;
        emit(screen->*c.signal)(area);
        nextTurns();

        const PopoverPlacement expected = PopoverPlacement::place(QRectF(anchor), QRectF(area));
        EXPECT_TRUE(controller.isShown());
        EXPECT_EQ(QRectF(controller.panel()->geometry()), expected.frame);
        EXPECT_DOUBLE_EQ(controller.panel()->caretOffset(), expected.caretOffset);
    }
    EXPECT_EQ(input.log, (std::vector<std::string> {"install 1"}));
    EXPECT_EQ(closes, 0);

    // A hidden panel stays where it is, and hidden.
    controller.close();
    const QRect hiddenAt = controller.panel()->geometry();
    anchor = topRight();
    emit screen->availableGeometryChanged(area);
    nextTurns();
    EXPECT_FALSE(controller.isShown());
    EXPECT_EQ(controller.panel()->geometry(), hiddenAt);
}

TEST_F(PopoverPanelControllerTest, ShowingTwiceLeavesOnePairOfMonitorsAndOneClose)
{
    configure();
    controller.show(topRightAnchor());
    controller.show(topRightAnchor());
    EXPECT_EQ(input.installedCount(), 1u);
    EXPECT_EQ(input.log, (std::vector<std::string> {"install 1", "remove 1", "install 2"}));

    controller.close();
    EXPECT_FALSE(controller.isShown());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(input.installedCount(), 0u);
    // With its key monitor gone, Escape reaches the program's windows again.
    pressKey(other, Qt::Key_Escape);
    EXPECT_EQ(other.escapes, 1);

    controller.close();
    EXPECT_EQ(closes, 1);
}

TEST_F(PopoverPanelControllerTest, CloseWhileHiddenCallsNothing)
{
    configure();
    controller.close();
    EXPECT_EQ(closes, 0);
    controller.show(topRightAnchor());
    controller.close();
    controller.close();
    EXPECT_EQ(closes, 1);
}

TEST_F(PopoverPanelControllerTest, PressOutsideClosesOnALaterTurn)
{
    configure();
    controller.show(topRightAnchor());
    input.pointer = controller.panel()->geometry().bottomLeft() + QPoint(-5, 5);
    input.press();
    EXPECT_TRUE(controller.isShown()) << "closed inside the monitor's handler";
    nextTurns();
    EXPECT_FALSE(controller.isShown());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(input.installedCount(), 0u);
}

TEST_F(PopoverPanelControllerTest, PressInsideKeepsThePanel)
{
    configure();
    controller.show(topRightAnchor());
    input.pointer = controller.panel()->geometry().center();
    input.press();
    nextTurns();
    EXPECT_TRUE(controller.isShown());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(input.installedCount(), 1u);
}

TEST_F(PopoverPanelControllerTest, ThePointerIsReadWhenTheLaterTurnComes)
{
    configure();
    controller.show(topRightAnchor());
    const QRect frame = controller.panel()->geometry();

    input.pointer = frame.center();
    input.press();
    input.pointer = frame.topLeft() - QPoint(1, 1);
    nextTurns();
    EXPECT_FALSE(controller.isShown());

    controller.show(topRightAnchor());
    input.pointer = frame.topLeft() - QPoint(1, 1);
    input.press();
    input.pointer = frame.center();
    nextTurns();
    EXPECT_TRUE(controller.isShown());
}

TEST_F(PopoverPanelControllerTest, EscapeIsTakenFromEveryWindowOnlyWhileShown)
{
    configure();
    pressKey(other, Qt::Key_Escape);
    EXPECT_EQ(other.escapes, 1);

    controller.show(topRightAnchor());
    pressKey(other, Qt::Key_A);
    EXPECT_EQ(other.others, 1);
    pressKey(other, Qt::Key_Escape);
    pressKey(*content, Qt::Key_Escape);
    EXPECT_EQ(other.escapes, 1);
    EXPECT_TRUE(controller.isShown()) << "closed inside the key filter";
    nextTurns();
    EXPECT_FALSE(controller.isShown());
    EXPECT_EQ(closes, 1);

    pressKey(other, Qt::Key_Escape);
    EXPECT_EQ(other.escapes, 2);
}

// The panel does not activate the program as a window does: the keys that move through and
// press its controls come to it through the program's key filter when they were delivered to a
// window that never takes the keyboard, and only while it is shown.
TEST_F(PopoverPanelControllerTest, TabSpaceAndReturnReachThePanelsControls)
{
    content = new QWidget;
    auto* first = new HeaderActionButton(PastelTone::blue, content);
    auto* second = new HeaderActionButton(PastelTone::blue, content);
    second->move(40, 0);
    int firstClicks = 0;
    QObject::connect(first, &HeaderActionButton::clicked, [&firstClicks] { ++firstClicks; });
    // The strip the panel opened from: a window that never takes the keyboard.
    KeyCounter strip;
    strip.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    strip.setAttribute(Qt::WA_X11DoNotAcceptFocus);
    strip.show();
    controller.configure(content);
    controller.show(topRightAnchor());
    // As the dashboard does on opening: no control has the keyboard yet.
    content->setFocus();
    QApplication::processEvents();

    pressKey(strip, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first);
    pressKey(strip, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    pressKey(strip, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), first);
    pressKey(strip, Qt::Key_Space);
    pressKey(strip, Qt::Key_Return);
    EXPECT_EQ(firstClicks, 2);
    EXPECT_EQ(strip.others, 0);
    // Another window of the program keeps its keys.
    pressKey(other, Qt::Key_Return);
    EXPECT_EQ(other.others, 1);
    EXPECT_EQ(firstClicks, 2);

    controller.close();
    pressKey(strip, Qt::Key_Tab);
    EXPECT_EQ(strip.others, 1);
    EXPECT_EQ(firstClicks, 2);
}

TEST_F(PopoverPanelControllerTest, RefusedMouseMonitorLeavesEscape)
{
    input.refuse = true;
    configure();
    controller.show(topRightAnchor());
    EXPECT_TRUE(controller.isShown());
    pressKey(other, Qt::Key_Escape);
    nextTurns();
    EXPECT_FALSE(controller.isShown());
    EXPECT_EQ(closes, 1);
}

TEST_F(PopoverPanelControllerTest, ShapedWithoutCompositorFadedWithOne)
{
    configure();
    input.compositing = false;
    controller.show(topRightAnchor());
    PopoverBubbleContainer& panel = *controller.panel();
    EXPECT_TRUE(panel.isShapedToOutline());
    EXPECT_DOUBLE_EQ(panel.windowOpacity(), 1.0);
    const QRegion mask = panel.mask();
    // The caret's apex is in, the corners beside the caret and of the bubble are out.
    const QRectF caret = panel.caretRect();
    EXPECT_TRUE(mask.contains(QPoint(int(caret.center().x()), 1)));
    EXPECT_FALSE(mask.contains(QPoint(int(caret.left()) - 3, 1)));
    EXPECT_FALSE(mask.contains(QPoint(4, 8)));
    EXPECT_FALSE(mask.contains(QPoint(panel.width() - 5, panel.height() - 5)));
    EXPECT_TRUE(mask.contains(panel.rect().center()));
    controller.close();

    input.compositing = true;
    controller.show(topRightAnchor());
    EXPECT_FALSE(panel.isShapedToOutline());
    EXPECT_TRUE(panel.mask().isEmpty());
    EXPECT_LT(panel.windowOpacity(), 1.0);
}

// Under an item at the top the caret is on the bubble's top edge pointing up; over an item below
// the work area (a tray at the screen's bottom) it is on the bottom edge pointing down, and the
// content, the window's cut and the caret's rim follow it.
TEST_F(PopoverPanelControllerTest, TheCaretFacesTheAnchor)
{
    configure();
    input.compositing = false;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        QRect anchor;
        bool below;
    } cases[] = {
        {"item at the top", {area.right() - 200, area.top(), 24, 24}, false},
        {"item under the work area", {area.right() - 200, area.bottom() + 2, 24, 24}, true},
        {"item at the top again", {area.right() - 200, area.top(), 24, 24}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.show([&c] { return c.anchor; });
        PopoverBubbleContainer& panel = *controller.panel();
        const QRect frame = panel.geometry();
        EXPECT_EQ(panel.isCaretBelow(), c.below);
        EXPECT_EQ(frame.bottom() < c.anchor.top(), c.below);
        const int h = panel.height();
        EXPECT_EQ(content->geometry(), QRect(4, c.below ? 4 : 7, 364, h - 11));
        const QRectF caret = panel.caretRect();
        EXPECT_DOUBLE_EQ(caret.top(), c.below ? h - 7 : 0);
        // The caret's apex points at the item: its x is the item's centre.
        EXPECT_DOUBLE_EQ(frame.left() + caret.center().x(), QRectF(c.anchor).center().x());
        const int apexX = int(caret.center().x());
        const QRegion mask = panel.mask();
        EXPECT_EQ(mask.contains(QPoint(apexX, h - 2)), c.below);
        EXPECT_EQ(mask.contains(QPoint(apexX, 1)), !c.below);
        // The corners beside the caret stay cut.
        EXPECT_FALSE(mask.contains(QPoint(int(caret.left()) - 3, c.below ? h - 2 : 1)));
        EXPECT_TRUE(mask.contains(panel.rect().center()));
        controller.close();
    }
}

TEST_F(PopoverPanelControllerTest, DestroyedControllerDropsItsPendingClose)
{
    auto owned = std::make_unique<PopoverPanelController>(input);
    owned->configure(new QWidget);
    owned->show(topRightAnchor());
    input.pointer = QPoint(-1000, -1000);
    input.press();
    owned.reset();
    EXPECT_EQ(input.installedCount(), 0u);
    nextTurns();
}

} // namespace

namespace {

// A click on the tray icon that opened the panel closes it, on every host: where the host draws
// the icon itself, the press first reaches the program as a press outside (closing the panel)
// and the host's report of the click follows; that report opens nothing. A click on the icon
// after that, or a report for a press elsewhere, opens the panel as usual.
TEST_F(PopoverPanelControllerTest, ASecondClickOnTheIconCloses)
{
    configure();
    const QRect icon = topRight();
    // The host tells first (an embedded icon's own window gets the press, no press outside).
    EXPECT_TRUE(controller.toggle(topRightAnchor()));
    EXPECT_FALSE(controller.toggle(topRightAnchor()));
    EXPECT_FALSE(controller.isShown());

    // The press outside comes first, on the icon; then the host's report of the same click.
    EXPECT_TRUE(controller.toggle(topRightAnchor()));
    input.pointer = icon.center();
    input.press();
    nextTurns();
    ASSERT_FALSE(controller.isShown());
    EXPECT_FALSE(controller.toggle(topRightAnchor()));
    EXPECT_FALSE(controller.isShown());
    // The next click opens it.
    EXPECT_TRUE(controller.toggle(topRightAnchor()));

    // A press elsewhere closes it; a click on the icon then opens it again.
    input.pointer = QPoint(icon.left() - 600, icon.top());
    input.press();
    nextTurns();
    ASSERT_FALSE(controller.isShown());
    EXPECT_TRUE(controller.toggle(topRightAnchor()));
    EXPECT_TRUE(controller.isShown());
}

// A right click on the icon closes the panel and opens the host's menu; the host reports no
// activation for it, so the left click that follows at once on the same icon opens the panel.
TEST_F(PopoverPanelControllerTest, ALeftClickAfterARightClickOnTheIconOpens)
{
    configure();
    const QRect icon = topRight();
    EXPECT_TRUE(controller.toggle(topRightAnchor()));
    input.pointer = icon.center();
    input.press(Qt::RightButton);
    nextTurns();
    ASSERT_FALSE(controller.isShown());
    EXPECT_TRUE(controller.toggle(topRightAnchor()));
    EXPECT_TRUE(controller.isShown());
}

} // namespace
