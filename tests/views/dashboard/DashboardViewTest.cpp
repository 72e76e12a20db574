/*
 * Runs a whole dashboard over a scripted machine and checks that its cards, header, footer and
 * tooltip badge agree with the settings and the store behind them. A test builds a rig, in most
 * cases takes a sample, makes the view, then acts through the settings, the store or mouse events
 * and reads the widgets back. What the machine reports has to be in place before the sample that
 * should pick it up. The helpers at the top turn the cards' state into sets of kinds, so that one
 * comparison covers all seven cards, hidden ones included.
 */
#include "views/dashboard/DashboardView.h"

#include "models/MetricFormatter.h"
#include "views/dashboard/DashboardFooterBar.h"
#include "views/dashboard/DashboardHeaderBar.h"
#include "views/dashboard/HeaderActionButton.h"
#include "views/dashboard/HeaderTooltipBadge.h"
#include "views/dashboard/MetricCardContainer.h"
#include "views/dashboard/PlainTextButton.h"

#include "DashboardRig.h"

#include <QEnterEvent>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

using Kind = DashboardCardKind;
using Kinds = std::set<Kind>;

// shownCards() and expandedCards() loop over this set, so a kind missing here would drop out of
// their results and its card would go unchecked.
const Kinds everyKind {
    Kind::cpu, Kind::memory, Kind::thermal, Kind::gpu, Kind::network, Kind::disk, Kind::battery};
// The kinds that setOptionalCards() has no switch for; they are expected in every result of
// visibleCardKinds().
const Kinds alwaysShown {Kind::cpu, Kind::memory, Kind::thermal};
const Kinds withoutBattery {Kind::cpu, Kind::memory, Kind::thermal, Kind::gpu, Kind::network, Kind::disk};

// A null point stands for the widget's centre. QPoint(0, 0) is null as well, so the top left
// corner cannot be clicked through this helper.
void click(QWidget* widget, QPoint at = {})
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// The pointer entering and leaving a header button.
void enter(QWidget* widget)
{
    // The event carries the same spot three times: in the widget, in its window and on the screen.
    // Sending it directly handles it before the call returns and leaves the real pointer where it
    // is.
    QEnterEvent event(
        QPointF(5, 5), widget->mapTo(widget->window(), QPointF(5, 5)), widget->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(widget, &event);
}

// Independent of enter(): a test may send the two in any order, also for different widgets, to
// imitate a leave that arrives late.
void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

void setOptionalCards(AppSettings& settings, bool gpu, bool network, bool disk, bool battery)
{
    settings.setShowGPUCard(gpu);
    settings.setShowNetworkCard(network);
    settings.setShowDiskCard(disk);
    settings.setShowBatteryCard(battery);
}

// isVisible() is true only when every ancestor is visible too, so the view must be shown first or
// the set comes back empty. Each kind needs a card object even while it is hidden, since the
// pointer is used unchecked.
Kinds shownCards(const DashboardView& view)
{
    Kinds shown;
    for (const Kind kind : everyKind) {
        if (view.card(kind)->isVisible())
            shown.insert(kind);
    }
    return shown;
}

// Reads the flags from the card widgets, not from the settings, and counts hidden cards too. Tests
// compare it with the stored set to see that both sides agree.
Kinds expandedCards(const DashboardView& view)
{
    Kinds expanded;
    for (const Kind kind : everyKind) {
        if (view.card(kind)->isExpanded())
            expanded.insert(kind);
    }
    return expanded;
}

// ---------------------------------------------------------------------------------------------
// Which cards, and the expand-all button

TEST(DashboardView, ExpandAllActsOnTheShownCardsAndCollapseAllClearsEveryFlag)
{
    // The expanded set is stored before the view is made, allExpanded is the state expected before
    // the click, and afterClick is the stored set expected after it.
    struct Case {
        const char* name;
        bool gpu, network, disk, battery; // the show switches
        bool batteryPresent;
        Kinds expanded;
        bool allExpanded;
        Kinds afterClick;
    };
    // Only shown cards decide the button's state, while the click works on the stored set. In the
    // fourth row the shown cards are cpu, memory, thermal and network, of which only memory is
    // open, so the button is idle. The click adds the other three, and the hidden disk keeps its
    // flag. Collapsing leaves the set empty, hidden kinds included.
    const Case cases[] {
        {"every optional card off, none open", false, false, false, false, false, {}, false, alwaysShown},
        {"every optional card off, the three open", false, false, false, false, false, alwaysShown, true, {}},
        {"hidden cards do not count, and collapse clears them", false, false, false, false, false,
            {Kind::cpu, Kind::memory, Kind::thermal, Kind::gpu, Kind::battery}, true, {}},
        {"expand keeps the flags of hidden cards", false, true, false, false, false,
            {Kind::memory, Kind::disk}, false,
            {Kind::cpu, Kind::memory, Kind::thermal, Kind::network, Kind::disk}},
        {"battery switched on without a battery: not needed", true, true, true, true, false, withoutBattery,
            true, {}},
        {"battery switched on without a battery: not added", true, true, true, true, false, {}, false,
            withoutBattery},
        {"battery present and shown: needed", true, true, true, true, true, withoutBattery, false, everyKind},
        {"battery present but switched off", true, true, true, false, true, withoutBattery, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DashboardRig rig(c.batteryPresent);
        rig.sample();
        // Switches and flags are set before the view exists, so this covers the state a new
        // dashboard starts with rather than its reaction to a change.
        setOptionalCards(*rig.settings, c.gpu, c.network, c.disk, c.battery);
        rig.settings->setExpandedCards(c.expanded);
        DashboardView& view = rig.makeView();
        HeaderActionButton* button = view.headerBar()->button(HeaderAction::expandAll);

        EXPECT_EQ(view.isAllCardsExpanded(), c.allExpanded);
        EXPECT_EQ(button->isActive(), c.allExpanded);
        // The badge has no text until a button is hovered, so the pointer has to enter before the
        // text can be compared.
        enter(button);
        EXPECT_EQ(view.tooltipBadge()->text(),
            c.allExpanded ? QStringLiteral("展示缩略信息") : QStringLiteral("展示详细信息"));
        // Both lists hold the same two symbols and differ only in their order, which is what tells
        // the two states apart.
        const QStringList together {QStringLiteral("chevron.down"), QStringLiteral("chevron.up")};
        const QStringList apart {QStringLiteral("chevron.up"), QStringLiteral("chevron.down")};
        EXPECT_EQ(button->symbols(), c.allExpanded ? together : apart);

        // Counted after the setup, whose setters may write as well. The click must save all its
        // changes at once: in the first row three cards open with a single write.
        const int writes = rig.defaults.writeCount();
        click(button);

        EXPECT_EQ(rig.settings->expandedCards(), c.afterClick);
        EXPECT_EQ(rig.defaults.writeCount(), writes + 1);
        EXPECT_EQ(expandedCards(view), c.afterClick);
        // A click always turns the state round: expanding opens every shown card, and collapsing
        // leaves none open.
        EXPECT_EQ(view.isAllCardsExpanded(), !c.allExpanded);
    }
}

TEST(DashboardView, ShowsEachOptionalCardByItsSwitchAndTheBatteryOnlyWhenPresent)
{
    struct Case {
        const char* name;
        bool gpu, network, disk, battery;
        bool batteryPresent;
        Kinds shown;
    };
    const Case cases[] {
        {"defaults, no battery", true, true, true, true, false, withoutBattery},
        {"defaults with a battery", true, true, true, true, true, everyKind},
        {"every optional card off", false, false, false, false, true, alwaysShown},
        {"network only", false, true, false, false, true,
            {Kind::cpu, Kind::memory, Kind::thermal, Kind::network}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DashboardRig rig(c.batteryPresent);
        rig.sample();
        DashboardView& view = rig.makeView();
        // Set while the view is already shown, so the cards have to appear and disappear in
        // response to the change.
        setOptionalCards(*rig.settings, c.gpu, c.network, c.disk, c.battery);

        // The view's own answer and the real visibility of the widgets are checked apart, since
        // one could change without the other.
        EXPECT_EQ(view.visibleCardKinds(), c.shown);
        EXPECT_EQ(shownCards(view), c.shown);
        EXPECT_TRUE(view.processListSlot()->isVisible());
    }
}

TEST(DashboardView, SwitchingOnACollapsedCardMakesTheExpandAllButtonIdleAgain)
{
    DashboardRig rig;
    rig.sample();
    setOptionalCards(*rig.settings, false, false, false, false);
    // With the optional cards off, these three are all that is shown, so the button starts active.
    rig.settings->setExpandedCards(alwaysShown);
    DashboardView& view = rig.makeView();
    ASSERT_TRUE(view.headerBar()->button(HeaderAction::expandAll)->isActive());
    // The pointer stays on the button while the GPU card is switched on. The tooltip must change
    // in place, without a new enter event.
    enter(view.headerBar()->button(HeaderAction::expandAll));

    rig.settings->setShowGPUCard(true);

    EXPECT_FALSE(view.headerBar()->button(HeaderAction::expandAll)->isActive());
    EXPECT_EQ(view.tooltipBadge()->text(), QStringLiteral("展示详细信息"));
}

TEST(DashboardView, ABatteryThatAppearsLaterShowsItsCard)
{
    DashboardRig rig;
    rig.sample();
    DashboardView& view = rig.makeView();
    ASSERT_FALSE(view.card(Kind::battery)->isVisible());

    // Borrows the battery description from a second rig that lives only for this statement. The
    // existing view must notice it through the next sample, without being rebuilt.
    rig.power.sources = DashboardRig(true).power.sources;
    rig.sample();

    EXPECT_TRUE(view.card(Kind::battery)->isVisible());
}

// ---------------------------------------------------------------------------------------------
// The expanded flags live in the settings

TEST(DashboardView, AClickedCardIsStoredAndShownExpandedByTheNextDashboard)
{
    DashboardRig rig;
    rig.sample();
    DashboardView& view = rig.makeView();
    MetricCardContainer* cpu = view.card(Kind::cpu);
    ASSERT_FALSE(cpu->isExpanded());

    // The empty middle of the header row.
    click(cpu, cpu->headerRect().center().toPoint());

    // Memory is in the set because it is expanded by default; the click adds cpu and must not
    // replace it.
    EXPECT_EQ(rig.settings->expandedCards(), (Kinds {Kind::cpu, Kind::memory}));
    // Fresh settings over the same key-value store see only what was written there, so this shows
    // that the flag was saved and not just kept in memory.
    const AppSettings reloaded(rig.defaults);
    EXPECT_EQ(reloaded.expandedCards(), (Kinds {Kind::cpu, Kind::memory}));

    // The second dashboard gets empty callbacks, which is fine as long as none of its buttons is
    // clicked.
    DashboardView next(*rig.store, *rig.settings, {}, {}, {});
    next.show();
    EXPECT_TRUE(next.card(Kind::cpu)->isExpanded());
    EXPECT_TRUE(next.card(Kind::memory)->isExpanded());
    EXPECT_FALSE(next.card(Kind::thermal)->isExpanded());
}

TEST(DashboardView, StoredCardNamesAreReadOnceEachAndAnUnknownOneFallsBackToTheDefaults)
{
    struct Case {
        const char* name;
        QJsonArray stored;
        Kinds expanded;
    };
    // A repeated name collapses in the set, so cpu, disk, cpu gives two cards. One entry that is
    // unknown or not a string discards the whole list: the valid cpu beside it is lost and the
    // default, memory alone, applies. An empty list is valid and means no card is open, not the
    // default.
    const Case cases[] {
        {"duplicates", {QStringLiteral("cpu"), QStringLiteral("disk"), QStringLiteral("cpu")},
            {Kind::cpu, Kind::disk}},
        {"an unknown card", {QStringLiteral("cpu"), QStringLiteral("fan")}, {Kind::memory}},
        {"not a name", {QStringLiteral("cpu"), 3}, {Kind::memory}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A whole record as the program writes it, with the card list replaced.
        FakeKeyValueStore written;
        // Makes the settings save a record, which the next line dereferences and parses.
        AppSettings(written).setExpandedCards({});
        QJsonObject record = QJsonDocument::fromJson(*written.data(AppSettings::storageKey())).object();
        record.insert(QStringLiteral("expandedCards"), c.stored);

        DashboardRig rig;
        // The rig has already built its settings over an empty key-value store, so the seeded
        // record takes effect only through the new settings object made next.
        rig.defaults.seed(AppSettings::storageKey(), QJsonDocument(record).toJson());
        rig.settings = std::make_unique<AppSettings>(rig.defaults);
        // The rig's first store was built over the settings just replaced. It is rebuilt on the
        // new ones before the view takes both.
        rig.store = std::make_unique<MetricsStore>(*rig.settings, rig.collectors(), rig.services());
        DashboardView& view = rig.makeView();

        EXPECT_EQ(expandedCards(view), c.expanded);
    }
}

// ---------------------------------------------------------------------------------------------
// Sampling state

TEST(DashboardView, PausedAndRunningTextsAndTones)
{
    DashboardRig rig;
    // This preset is where the 0.5s in the footer's text comes from.
    rig.settings->setRefreshInterval(RefreshIntervalPreset::fast);
    rig.store->start();
    rig.sample();
    DashboardView& view = rig.makeView();
    DashboardHeaderBar* header = view.headerBar();
    DashboardFooterBar* footer = view.footerBar();
    const QString uptime = MetricFormatter::uptime(rig.store->cpu().uptimeSeconds);
    // With an empty uptime the pill comparison would only check the prefix.
    ASSERT_FALSE(uptime.isEmpty());

    EXPECT_EQ(header->pillText(), QStringLiteral("运行 ") + uptime);
    EXPECT_EQ(header->pillTone(), PastelTone::blue);
    EXPECT_EQ(footer->statusText(), QStringLiteral("每 0.5s 实时采样"));
    EXPECT_EQ(footer->statusTone(), PastelTone::green);
    EXPECT_EQ(footer->pauseButton()->text(), QStringLiteral("暂停"));

    click(footer->pauseButton());

    EXPECT_TRUE(rig.store->isPaused());
    EXPECT_EQ(header->pillText(), QStringLiteral("已暂停"));
    EXPECT_EQ(header->pillTone(), PastelTone::orange);
    EXPECT_EQ(footer->statusText(), QStringLiteral("监控已暂停"));
    EXPECT_EQ(footer->statusTone(), PastelTone::orange);
    EXPECT_EQ(footer->pauseButton()->text(), QStringLiteral("恢复"));

    // The same button resumes. The test takes no sample in between, so the pill should show the
    // same uptime as before the pause.
    click(footer->pauseButton());

    EXPECT_FALSE(rig.store->isPaused());
    EXPECT_EQ(header->pillText(), QStringLiteral("运行 ") + uptime);
    EXPECT_EQ(footer->pauseButton()->text(), QStringLiteral("暂停"));
}

TEST(DashboardView, AHiddenDashboardCatchesUpWhenShown)
{
    DashboardRig rig;
    rig.sample();
    DashboardView& view = rig.makeView();
    view.hide();

    rig.store->setPaused(true);
    rig.settings->setShowGPUCard(false);
    // The store is already paused, but a hidden view defers its updates and keeps the running
    // text. The three characters compared are the two of the word and the space after it.
    EXPECT_EQ(view.headerBar()->pillText().left(3), QStringLiteral("运行 "));

    // Showing the view must apply everything missed at once, both the pause from the store and the
    // card switch from the settings.
    view.show();
    EXPECT_EQ(view.headerBar()->pillText(), QStringLiteral("已暂停"));
    EXPECT_EQ(view.footerBar()->statusText(), QStringLiteral("监控已暂停"));
    EXPECT_FALSE(view.card(Kind::gpu)->isVisible());
}

TEST(DashboardView, ButtonsCallTheirCallbacks)
{
    DashboardRig rig;
    DashboardView& view = rig.makeView();

    click(view.headerBar()->button(HeaderAction::hud));
    click(view.headerBar()->button(HeaderAction::preferences));
    click(view.footerBar()->quitButton());

    // Each callback has its own counter, so two buttons wired to the wrong callbacks would show up
    // as a 0 or a 2.
    EXPECT_EQ(rig.hudToggles, 1);
    EXPECT_EQ(rig.preferencesOpened, 1);
    EXPECT_EQ(rig.quits, 1);
}

// ---------------------------------------------------------------------------------------------
// Header hover and tooltip

TEST(DashboardView, LeavingAButtonAfterEnteringTheNextKeepsTheNextTooltip)
{
    DashboardRig rig;
    DashboardView& view = rig.makeView();
    DashboardHeaderBar* header = view.headerBar();
    HeaderActionButton* expandAll = header->button(HeaderAction::expandAll);
    HeaderActionButton* hud = header->button(HeaderAction::hud);
    ASSERT_FALSE(view.tooltipBadge()->text());

    enter(expandAll);
    EXPECT_EQ(view.hoveredAction(), HeaderAction::expandAll);
    EXPECT_EQ(view.tooltipBadge()->text(), QStringLiteral("展示详细信息"));

    enter(hud);
    // The leave of the old button comes after the enter of the new one. It may clear only its own
    // hover; if it cleared the shared action, the tooltip would vanish while the pointer rests on
    // the second button.
    leave(expandAll);
    EXPECT_EQ(view.hoveredAction(), HeaderAction::hud);
    EXPECT_EQ(view.tooltipBadge()->text(), QStringLiteral("开启悬浮窗"));
    EXPECT_TRUE(hud->isHovered());
    EXPECT_FALSE(expandAll->isHovered());

    leave(hud);
    EXPECT_EQ(view.hoveredAction(), std::nullopt);
    EXPECT_EQ(view.tooltipBadge()->text(), std::nullopt);
}

TEST(DashboardView, ThePointerMovingAcrossTheButtonsMovesTheTooltip)
{
    DashboardRig rig;
    DashboardView& view = rig.makeView();
    // These moves go through the window's own mouse handling instead of enter() and leave(), so
    // the window must be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    DashboardHeaderBar* header = view.headerBar();

    QTest::mouseMove(header->button(HeaderAction::expandAll));
    EXPECT_EQ(view.hoveredAction(), HeaderAction::expandAll);
    QTest::mouseMove(header->button(HeaderAction::preferences));
    EXPECT_EQ(view.hoveredAction(), HeaderAction::preferences);
    EXPECT_EQ(view.tooltipBadge()->text(), QStringLiteral("打开设置界面"));
    // A spot of the header outside the buttons: the hover must end although the pointer is still
    // inside the header.
    QTest::mouseMove(header, QPoint(20, 20));
    EXPECT_EQ(view.hoveredAction(), std::nullopt);
}

TEST(DashboardView, TooltipTextsFollowTheState)
{
    DashboardRig rig;
    DashboardView& view = rig.makeView();
    HeaderActionButton* hud = view.headerBar()->button(HeaderAction::hud);
    HeaderActionButton* preferences = view.headerBar()->button(HeaderAction::preferences);

    enter(preferences);
    EXPECT_EQ(view.tooltipBadge()->text(), QStringLiteral("打开设置界面"));
    EXPECT_TRUE(preferences->isHovered());
    // Hovered and active are separate states; the pointer alone must not make a button look
    // switched on.
    EXPECT_FALSE(preferences->isActive());

    enter(hud);
    // The change comes from the store while the button is hovered, so text, active state and
    // symbol must all follow without a click or a new enter.
    rig.store->setHUDVisible(true);
    EXPECT_EQ(view.tooltipBadge()->text(), QStringLiteral("关闭悬浮窗"));
    EXPECT_TRUE(hud->isActive());
    EXPECT_EQ(hud->symbols(), QStringList {QStringLiteral("pin.fill")});

    rig.store->setHUDVisible(false);
    EXPECT_EQ(view.tooltipBadge()->text(), QStringLiteral("开启悬浮窗"));
    EXPECT_FALSE(hud->isActive());
    EXPECT_EQ(hud->symbols(), QStringList {QStringLiteral("pin")});
}

TEST(DashboardView, APointerRestingOnAHeaderButtonShowsTheBadgeAlone)
{
    DashboardRig rig;
    DashboardView& view = rig.makeView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (const HeaderAction action :
        {HeaderAction::expandAll, HeaderAction::hud, HeaderAction::preferences}) {
        SCOPED_TRACE(static_cast<int>(action));
        HeaderActionButton* button = view.headerBar()->button(action);
        QTest::mouseMove(button);
        // What the window system sends once the pointer has rested on the button.
        const QPoint at = button->rect().center();
        QHelpEvent rest(QEvent::ToolTip, at, button->mapToGlobal(at));
        // By default Qt answers this event by showing the widget's own tooltip text, if it has
        // one. That would put a second tip beside the badge.
        QCoreApplication::sendEvent(button, &rest);

        EXPECT_TRUE(view.tooltipBadge()->text().has_value());
        EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
        QToolTip::hideText();
    }
}

TEST(DashboardView, TheTooltipBadgeHangsBelowTheHeaderWithoutTakingClicks)
{
    DashboardRig rig;
    DashboardView& view = rig.makeView();
    enter(view.headerBar()->button(HeaderAction::preferences));
    // Runs the event loop for a while, so that the badge's placement and any timed appearance can
    // finish before its geometry is read.
    QTest::qWait(200);

    HeaderTooltipBadge* badge = view.tooltipBadge();
    EXPECT_TRUE(badge->isVisible());
    // The badge reaches over what lies below the header. With this attribute Qt passes mouse
    // events on to the widget underneath, so a card stays clickable there.
    EXPECT_TRUE(badge->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QRect header = view.headerBar()->geometry();
    EXPECT_GT(badge->geometry().bottom(), header.bottom());
    EXPECT_LE(badge->geometry().right(), view.width());
}

// ---------------------------------------------------------------------------------------------
// Chip name

TEST(DashboardView, ALongChipNameIsCutToOneLine)
{
    const std::string longName = "Intel(R) Core(TM) i9-14900KS Extreme Edition with a very long brand text";
    DashboardRig rig(false, longName);
    rig.sample();
    DashboardView& view = rig.makeView();
    const QString shown = view.headerBar()->displayedChipName();

    // The name is plain ASCII, so its byte count equals the number of characters in the QString
    // and the two sizes can be compared.
    EXPECT_LT(shown.size(), static_cast<qsizetype>(longName.size()));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Without its last character, the ellipsis, the shown text must be the beginning of the full
    // name. This rules out a cut at the front or in the middle.
    EXPECT_TRUE(QString::fromStdString(longName).startsWith(shown.chopped(1)));

    // A name that fits is shown whole, with no ellipsis. No sample is taken here, so the header
    // must have the chip name without one.
    DashboardRig shortRig(false, "Test CPU");
    EXPECT_EQ(shortRig.makeView().headerBar()->displayedChipName(), QStringLiteral("Test CPU"));
}

} // namespace
