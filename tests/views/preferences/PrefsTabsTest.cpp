/*
 * Works the four preferences tabs inside the real window and checks what each control shows and
 * stores. Rig shows the window at once; tab() selects a tab and hands out its content, chip()
 * finds a chip by its visible title, and press() or turnWheel() sends raw input. A click goes from
 * control to settings to the fake store, and tests read any of the three. Many checks concern
 * values outside a control's range: showing them must not write, and only a user's step brings
 * them back in. Page-wide tests run over everyTab to take in each layout's options card.
 */
#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/NumberText.h"
#include "views/preferences/AlertsTab.h"
#include "views/preferences/GeneralTab.h"
#include "views/preferences/LiveMenuBarPreview.h"
#include "views/preferences/MenuBarTab.h"
#include "views/preferences/PerformanceTab.h"
#include "views/preferences/PreferencesView.h"
#include "views/preferences/PreferencesWindowController.h"
#include "views/preferences/PrefsPillButton.h"
#include "views/preferences/PrefsSectionCard.h"
#include "views/preferences/PrefsSlider.h"
#include "views/preferences/PrefsStepper.h"
#include "views/preferences/PrefsSwitch.h"
#include "views/preferences/PrefsText.h"
#include "views/preferences/PrefsToggleRow.h"
#include "views/preferences/SelectableChip.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"

#include "FakeDesktopWindows.h"
#include "FakeKeyValueStore.h"
#include "FakeMachine.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Holds everything behind the window and shows it in the constructor, so view() can be used
// straight away. Passing a record starts the settings from stored JSON in place of the defaults.
class Rig : public FakeMachine {
public:
    explicit Rig(std::optional<QByteArray> stored = std::nullopt)
    {
        mach.ticks = std::vector<MachHost::ProcessorTicks> {{}};
        mach.vm = MachHost::VmStatistics {};
        // The record has to be in the fake store before AppSettings is constructed on it, so that
        // it is there to be loaded.
        if (stored)
            defaults.setData(AppSettings::storageKey(), *stored);
        settings = std::make_unique<AppSettings>(defaults);
        store = std::make_unique<MetricsStore>(*settings, collectors(), services());
        controller = std::make_unique<PreferencesWindowController>(
            *store, desktops, installed, ProductPage {}, autostart.path(), [](const QUrl&) {});
        controller->show();
    }

    PreferencesView& view() { return *controller->window(); }
    // The type asked for has to match the tab: qobject_cast gives null for another type and the
    // result is dereferenced unchecked. The reference is good only while that tab stays selected,
    // since selecting another one deletes the content.
    template<typename Tab> Tab& tab(PrefsTab which)
    {
        view().selectTab(which);
        return *qobject_cast<Tab*>(view().tabContent());
    }
    template<typename W> std::vector<W*> all(QWidget& in) { return in.findChildren<W*>(); }
    // The chip titled `title` of the shown tab.
    SelectableChip* chip(const QString& title)
    {
        // Returns null when no chip has exactly this text. Tests look a chip up again for each use
        // instead of keeping the pointer, so they do not depend on a chip surviving a change of
        // settings.
        for (SelectableChip* c : view().tabContent()->findChildren<SelectableChip*>()) {
            if (c->text() == title)
                return c;
        }
        return nullptr;
    }

    FakeKeyValueStore defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<MetricsStore> store;
    FakeDesktopWindows desktops;
    QTemporaryDir autostart;
    std::unique_ptr<PreferencesWindowController> controller;
};

// The press alone is sent; the sliders here act on it without waiting for the release.
void press(QWidget& target, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &down);
}

// One notch of the mouse wheel over the middle of `target`; up when `notches` is positive.
void turnWheel(QWidget& target, int notches)
{
    const QPointF at = QRectF(target.rect()).center();
    // Qt counts 120 units of angle to a notch, so -1 becomes -120, a turn down. The pixel delta
    // stays empty, as with a plain mouse wheel.
    QWheelEvent wheel(at, target.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &wheel);
}

// Every tab, the menu-bar tab with each layout's options card.
struct TabCase {
    PrefsTab tab;
    MenuBarLayoutMode layout;
};
// Only the menu-bar tab is listed once per layout; the other three tabs take one fixed layout.
constexpr TabCase everyTab[] = {{PrefsTab::menuBar, MenuBarLayoutMode::compactStack},
    {PrefsTab::menuBar, MenuBarLayoutMode::singleIcon}, {PrefsTab::menuBar, MenuBarLayoutMode::modular},
    {PrefsTab::general, MenuBarLayoutMode::modular}, {PrefsTab::performance, MenuBarLayoutMode::modular},
    {PrefsTab::alerts, MenuBarLayoutMode::modular}};

TEST(LiveMenuBarPreview, WidthTextAndAdviceFollowTheEstimate)
{
    struct Case {
        double width;
        QString text;
        PastelTone tone;
    };
    // The limit is 180 and still counts as friendly. At 180.5 the text already reads 180 but the
    // tone is orange, so the advice goes by the exact width and not by the number shown.
    const Case cases[] = {
        {140, QStringLiteral("约 140 pt"), PastelTone::green},
        {180, QStringLiteral("约 180 pt"), PastelTone::green},
        {180.5, QStringLiteral("约 180 pt"), PastelTone::orange},
        {181, QStringLiteral("约 181 pt"), PastelTone::orange},
        {26, QStringLiteral("约 26 pt"), PastelTone::green},
        {240, QStringLiteral("约 240 pt"), PastelTone::orange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(LiveMenuBarPreview::widthText(c.width), c.text);
        const auto advice = LiveMenuBarPreview::adviceFor(c.width);
        EXPECT_EQ(advice.tone, c.tone);
        // Text and icon are derived from the expected tone, as the three change together at the
        // limit.
        EXPECT_EQ(advice.text,
            c.tone == PastelTone::green ? QStringLiteral("刘海屏友好")
                                        : QStringLiteral("较宽 · 建议切回融合双行"));
        EXPECT_EQ(advice.icon,
            c.tone == PastelTone::green ? QStringLiteral("checkmark.circle.fill")
                                        : QStringLiteral("exclamationmark.triangle.fill"));
    }
}

TEST(MenuBarTab, PreviewAndWidthFollowTheLayoutAtOnce)
{
    Rig rig;
    auto& tab = rig.tab<MenuBarTab>(PrefsTab::menuBar);
    // The defaults start in the compact layout, drawn as a single image.
    EXPECT_EQ(tab.preview().widthPill().text(), QStringLiteral("约 140 pt"));
    EXPECT_EQ(tab.preview().previewImages().size(), 1U);

    // The pill is read right after the setter with no turn of the event loop between, so the
    // preview has to update synchronously. Modular draws one image per module: four by default,
    // and three once thermal is toggled off.
    rig.settings->setLayoutMode(MenuBarLayoutMode::modular);
    EXPECT_EQ(tab.preview().widthPill().text(), QStringLiteral("约 240 pt"));
    EXPECT_EQ(tab.preview().advicePill().tone(), PastelTone::orange);
    EXPECT_EQ(tab.preview().previewImages().size(), 4U);
    rig.settings->toggleModularItem(MenuBarModuleKind::thermal);
    EXPECT_EQ(tab.preview().previewImages().size(), 3U);
}

TEST(MenuBarTab, OptionsCardFollowsTheLayoutAndShowsItsControls)
{
    struct Case {
        MenuBarLayoutMode mode;
        QString title;
        std::size_t switches;
        std::size_t chips; // besides the three colour chips
    };
    // The sums are seven module chips plus three for the badge, or seven plus five for the display
    // style. The compact layout has switches and no chips.
    const Case cases[] = {
        {MenuBarLayoutMode::compactStack, QStringLiteral("融合双行显示项"), 3, 0},
        {MenuBarLayoutMode::singleIcon, QStringLiteral("极简图标显示项与标识"), 0, 7 + 3},
        {MenuBarLayoutMode::modular, QStringLiteral("独立模块与展示样式"), 0, 7 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        Rig rig;
        auto& tab = rig.tab<MenuBarTab>(PrefsTab::menuBar);
        // The layout changes while the tab is open, and the card is fetched afterwards so that it
        // is the one for the new layout.
        rig.settings->setLayoutMode(c.mode);
        PrefsSectionCard* card = tab.layoutOptionsCard();
        EXPECT_EQ(MenuBarTab::layoutCardLook(c.mode).title, c.title);
        // findChildren also returns hidden widgets, so controls left over from another layout
        // would spoil the counts even if they could not be seen.
        EXPECT_EQ(card->findChildren<PrefsToggleRow*>().size(), c.switches);
        EXPECT_EQ(card->findChildren<SelectableChip*>().size(), c.chips);
    }
}

TEST(MenuBarTab, ChipsWriteThroughTheSettingsOperations)
{
    Rig rig;
    // Set before the tab is opened, because the chips used below belong to the single-icon
    // options.
    rig.settings->setLayoutMode(MenuBarLayoutMode::singleIcon);
    rig.tab<MenuBarTab>(PrefsTab::menuBar);
    // The only module stays; another is appended; the order row's arrows swap.
    rig.chip(QStringLiteral("CPU"))->click();
    // A click on the last remaining module does not remove it, so the list never becomes empty
    // this way.
    EXPECT_EQ(rig.settings->singleIconItems(), std::vector {MenuBarModuleKind::cpu});
    rig.chip(QStringLiteral("内存"))->click();
    rig.chip(QStringLiteral("温度"))->click();
    using enum MenuBarModuleKind;
    // Modules are appended in the order clicked, so the stored vector's order matters and not just
    // its members.
    EXPECT_EQ(rig.settings->singleIconItems(), (std::vector {cpu, memory, thermal}));
    EXPECT_TRUE(rig.chip(QStringLiteral("温度"))->isSelected());

    rig.chip(QStringLiteral("纯净闭环"))->click();
    EXPECT_EQ(rig.settings->singleIconBadgeMode(), SingleIconBadgeMode::none);
    rig.chip(QStringLiteral("始终彩色标识"))->click();
    EXPECT_EQ(rig.settings->colorStrategy(), MenuBarColorStrategy::colorfulAlways);
}

TEST(MenuBarTab, OpacitySliderHasTwentyOneStopsAndShowsHeldValuesClamped)
{
    // Positions run from 0 to 20 in steps of 5%, so position 13 stands for 65%. Going to the
    // opacity and back has to return the same position in spite of floating-point rounding.
    for (int p = 0; p <= MenuBarTab::opacityPositions; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(MenuBarTab::opacityPosition(MenuBarTab::opacityAt(p)), p);
        EXPECT_EQ(MenuBarTab::opacityText(MenuBarTab::opacityAt(p)),
            NumberText::integer(p * 5) + QStringLiteral("%"));
    }
    // A held value between two stops is shown as it is, 92%, and not moved to 90% or 95%. Outside
    // 0 to 1 it is clamped, and NaN reads as 0%.
    const std::pair<double, QString> held[] = {{0.92, QStringLiteral("92%")}, {-3, QStringLiteral("0%")},
        {7, QStringLiteral("100%")}, {std::nan(""), QStringLiteral("0%")}};
    for (const auto& [value, text] : held)
        EXPECT_EQ(MenuBarTab::opacityText(value), text);

    Rig rig;
    auto& tab = rig.tab<MenuBarTab>(PrefsTab::menuBar);
    tab.opacitySlider().setFocus();
    // The default opacity is 0, so one key step gives the first stop, 0.05.
    press(tab.opacitySlider(), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(rig.settings->menuBarBackgroundOpacity(), 0.05);
    EXPECT_EQ(tab.opacityPill().text(), QStringLiteral("5%"));
}

TEST(GeneralTab, DefaultsShowSelectedAndLoginOutsideAnInstalledCopyStaysOff)
{
    Rig rig;
    // Changed before the general tab is opened, so its login row is built against a copy that is
    // not installed.
    rig.installed.installed = false;
    auto& tab = rig.tab<GeneralTab>(PrefsTab::general);
    for (const QString& selected :
        {QStringLiteral("跟随系统"), QStringLiteral("摄氏度 (°C)"), QStringLiteral("字节 (MB/s · KB/s)")})
        EXPECT_TRUE(rig.chip(selected)->isSelected()) << selected.toStdString();
    EXPECT_FALSE(rig.chip(QStringLiteral("深色"))->isSelected());
    EXPECT_FALSE(tab.dockRow().isOn());

    tab.loginRow().switchButton().click();
    // The click is refused: the switch falls back to off and the row's subtitle gives the reason
    // in place of its usual text.
    EXPECT_FALSE(tab.loginRow().isOn());
    EXPECT_EQ(tab.loginRow().subtitle(), QStringLiteral("请先将应用打包为 Mireval 再开启登录自启动"));

    rig.chip(QStringLiteral("深色"))->click();
    EXPECT_EQ(rig.settings->appearance(), AppAppearance::dark);
    rig.chip(QStringLiteral("比特 (Mbps · Kbps)"))->click();
    EXPECT_TRUE(rig.settings->networkSpeedInBits());
}

TEST(GeneralTab, LoginAndTaskBarRowsSpeakOfTheLinuxDesktop)
{
    Rig rig;
    auto& tab = rig.tab<GeneralTab>(PrefsTab::general);
    EXPECT_EQ(tab.loginRow().switchButton().accessibleName(), QStringLiteral("登录桌面时自动启动"));
    EXPECT_EQ(tab.dockRow().switchButton().accessibleName(), QStringLiteral("在任务栏中显示图标"));
    EXPECT_EQ(tab.dockRow().subtitle(), QStringLiteral("关闭后仅常驻顶部状态栏，保持任务栏整洁"));
}

// Checks the login switch against real files: the autostart entry has to appear and vanish with
// it, and a failure has to leave the switch off with a reason.
TEST(GeneralTab, LoginSwitchWritesAndRemovesTheAutostartEntryOrShowsWhyNot)
{
    Rig rig;
    // A folder that does not exist yet is made by the first switch-on.
    ASSERT_TRUE(QDir(rig.autostart.path()).removeRecursively());
    rig.installed.installed = true;
    auto& tab = rig.tab<GeneralTab>(PrefsTab::general);
    // The entry's file name is the application id plus ".desktop". The temporary folder keeps its
    // path after removal, so the name can still be built from it.
    const QString entry = rig.autostart.filePath(QStringLiteral(MIREVAL_APP_ID ".desktop"));
    tab.loginRow().switchButton().click();
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(tab.loginRow().isOn());
    EXPECT_EQ(tab.loginRow().subtitle(), QStringLiteral("开机后自动常驻顶部菜单栏，无需手动打开"));
    tab.loginRow().switchButton().click();
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(tab.loginRow().isOn());

    // An autostart folder that cannot be made (a file stands in its place): the switch stays off
    // and says why.
    ASSERT_TRUE(QDir(rig.autostart.path()).removeRecursively());
    // Opening for writing creates an empty file at the folder's own path, which makes it
    // impossible to create a directory there.
    QFile blocker(rig.autostart.path());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    tab.loginRow().switchButton().click();
    EXPECT_FALSE(tab.loginRow().isOn());
    // Only the prefix is compared, since the rest of the message depends on the cause.
    EXPECT_TRUE(tab.loginRow().subtitle().startsWith(QStringLiteral("设置失败：")))
        << tab.loginRow().subtitle().toStdString();
}

TEST(PerformanceTab, IntervalChipsOpacityStopsAndEffectiveInterval)
{
    EXPECT_EQ(PerformanceTab::effectiveIntervalText(4), QStringLiteral("当前生效：每 4.0s"));
    EXPECT_EQ(PerformanceTab::effectiveIntervalText(0.5), QStringLiteral("当前生效：每 0.5s"));
    // The stops are 5% apart here too, but the lowest is 45%, position 9, so the floating window
    // cannot be made invisible with the slider.
    for (int p = PerformanceTab::firstOpacityPosition; p <= PerformanceTab::lastOpacityPosition; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(PerformanceTab::hudOpacityPosition(PerformanceTab::hudOpacityAt(p)), p);
        EXPECT_EQ(PerformanceTab::hudOpacityText(PerformanceTab::hudOpacityAt(p)),
            NumberText::integer(p * 5) + QStringLiteral("%"));
    }
    // Below the range 0.1 reads as 45% and above it 3 reads as 100%. NaN falls back to 92%, unlike
    // the menu-bar opacity, which falls back to 0%.
    const std::pair<double, QString> held[] = {{0.92, QStringLiteral("92%")}, {0.1, QStringLiteral("45%")},
        {3, QStringLiteral("100%")}, {std::nan(""), QStringLiteral("92%")}};
    for (const auto& [value, text] : held)
        EXPECT_EQ(PerformanceTab::hudOpacityText(value), text);

    Rig rig;
    auto& tab = rig.tab<PerformanceTab>(PrefsTab::performance);
    EXPECT_TRUE(rig.chip(QStringLiteral("2.0s 均衡"))->isSelected());
    EXPECT_EQ(tab.hudOpacityPill().text(), QStringLiteral("92%"));
    rig.chip(QStringLiteral("0.5s 极速"))->click();
    EXPECT_EQ(rig.settings->refreshInterval(), RefreshIntervalPreset::fast);
    // Compared with the store's own figure instead of a fixed 0.5, because the pill speaks of the
    // interval in effect and not of the chosen one.
    EXPECT_EQ(tab.intervalPill().text(),
        PerformanceTab::effectiveIntervalText(rig.store->effectiveIntervalSeconds()));
    tab.hudOpacitySlider().setFocus();
    // End jumps to the last stop, 100%, from a held 92% that is not itself a stop.
    press(tab.hudOpacitySlider(), Qt::Key_End);
    EXPECT_DOUBLE_EQ(rig.settings->hudOpacity(), 1.0);
    EXPECT_EQ(tab.hudOpacityPill().text(), QStringLiteral("100%"));
}

TEST(AlertsTab, RulesKeepTheirRangesAndStepsAndTheirSlidersStopAtTheEnds)
{
    struct Case {
        const AlertsTab::ThresholdRule* rule;
        int first, last, firstDuration, lastDuration;
        QString unit;
    };
    const Case cases[] = {
        {&AlertsTab::cpuRule(), 60, 99, 5, 120, QStringLiteral("%")},
        {&AlertsTab::temperatureRule(), 70, 105, 5, 60, QStringLiteral("°C")},
        {&AlertsTab::fanRule(), 60, 99, 5, 120, QStringLiteral("%")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule->title.toStdString());
        EXPECT_EQ(c.rule->firstThreshold, c.first);
        EXPECT_EQ(c.rule->lastThreshold, c.last);
        EXPECT_EQ(c.rule->firstDuration, c.firstDuration);
        EXPECT_EQ(c.rule->lastDuration, c.lastDuration);
        // Fractions are cut off, not rounded: 85.7 shows as 85.
        EXPECT_EQ(AlertsTab::thresholdText(*c.rule, 85.7), QStringLiteral("≥ 85") + c.unit);
        // Infinite-looking and missing values need care before any conversion to int: 1e300 does
        // not fit one, so it goes to the last position, its negative to the first, and NaN to the
        // first as well.
        EXPECT_EQ(AlertsTab::thresholdPosition(*c.rule, 1e300), c.last);
        EXPECT_EQ(AlertsTab::thresholdPosition(*c.rule, -1e300), c.first);
        EXPECT_EQ(AlertsTab::thresholdPosition(*c.rule, std::nan("")), c.first);
        // The slider can clamp such a value but the text does not pretend to: a figure too large
        // to print becomes "--". The infinite disk limit below is treated the same way.
        EXPECT_EQ(AlertsTab::thresholdText(*c.rule, 1e300), QStringLiteral("≥ --") + c.unit);
    }
    EXPECT_EQ(AlertsTab::diskSubtitle(15.9), QStringLiteral("主盘可用容量低于 15 GB 时发出提醒"));
    EXPECT_EQ(AlertsTab::diskSubtitle(std::numeric_limits<double>::infinity()),
        QStringLiteral("主盘可用容量低于 -- GB 时发出提醒"));
    EXPECT_EQ(AlertsTab::cooldownText(5), QStringLiteral("5 分钟"));
    EXPECT_EQ(AlertsTab::durationText(30), QStringLiteral("持续 30s"));
}

TEST(AlertsTab, ControlsWriteOneFieldAndShowOnlyWhileTheirRuleIsOn)
{
    // A record edited by hand beyond every range.
    Rig rig(QByteArray(
        R"({"layoutMode":"compactStack","colorStrategy":"monochrome","compactShowTemp":true,"compactShowNetwork":true,)"
        R"("enabledModularItems":["cpu"],"modularStyle":"iconAndValue","showGPUCard":true,"showNetworkCard":true,)"
        R"("showDiskCard":true,"showBatteryCard":true,"compactDashboard":true,"expandedCards":[],"temperatureUnit":"C",)"
        R"("networkSpeedInBits":false,"appearance":"system","showDockIcon":false,"refreshInterval":2,)"
        R"("autoThrottleOnBattery":true,"historySamples":60,"hudOpacity":0.92,"hudClickThrough":false,)"
        R"("alertRules":{"cpuThresholdPercent":400,"cpuDurationSeconds":-9,"fanAlertEnabled":true,"cooldownMinutes":5000}})"));
    // Loading keeps 400 as it is; were it clamped here, the checks below would prove nothing.
    ASSERT_EQ(rig.settings->alertRules().cpuThresholdPercent, 400);
    auto& tab = rig.tab<AlertsTab>(PrefsTab::alerts);
    // Indexes follow the order in the tab: the sliders are CPU, temperature and fan, and the
    // steppers are their durations in the same order with the cooldown last. Adding or moving a
    // control shifts them.
    auto sliders = tab.findChildren<PrefsSlider*>();
    auto steppers = tab.findChildren<PrefsStepper*>();
    ASSERT_EQ(sliders.size(), 3);
    ASSERT_EQ(steppers.size(), 4);
    // The slider can only stand at its end, 99, while the setting behind it is still 400.
    EXPECT_EQ(sliders[0]->value(), 99);
    EXPECT_EQ(rig.settings->alertRules().cpuThresholdPercent, 400) << "showing writes nothing";

    // Stepping stays within the range; the rest of the record is kept.
    steppers[0]->stepBy(+1);
    EXPECT_EQ(rig.settings->alertRules().cpuDurationSeconds, 5);
    steppers[0]->stepBy(+1);
    EXPECT_EQ(rig.settings->alertRules().cpuDurationSeconds, 10);
    EXPECT_EQ(rig.settings->alertRules().cpuThresholdPercent, 400);
    sliders[0]->setFocus();
    // Moving the slider is a user's edit, so it starts from the displayed 99 and stores 98, which
    // replaces the 400.
    press(*sliders[0], Qt::Key_Left);
    EXPECT_EQ(rig.settings->alertRules().cpuThresholdPercent, 98);

    // The fan rule is on in that record; switching it off hides its controls and keeps its fields.
    const auto rows = tab.findChildren<PrefsToggleRow*>();
    PrefsToggleRow* fan = rows[2];
    ASSERT_EQ(fan->isOn(), true);
    // isVisibleTo asks whether the control itself is hidden within the tab, so the result does not
    // depend on the window being on screen.
    EXPECT_TRUE(sliders[2]->isVisibleTo(&tab));
    fan->switchButton().click();
    EXPECT_FALSE(rig.settings->alertRules().fanAlertEnabled);
    EXPECT_FALSE(sliders[2]->isVisibleTo(&tab));
    // The record has no fan threshold, so this is the default of 85, untouched by switching the
    // rule off.
    EXPECT_EQ(rig.settings->alertRules().fanThresholdPercent, 85);
}

TEST(PreferencesView, TheWheelOverAControlScrollsThePageAndChangesNoSetting)
{
    Rig rig;
    AlertRuleConfig rules = rig.settings->alertRules();
    // With the fan rule on its slider and stepper are visible; otherwise the filter below would
    // skip them.
    rules.fanAlertEnabled = true;
    rig.settings->setAlertRules(rules);
    QScrollArea* page = rig.view().findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    for (const TabCase& c : everyTab) {
        SCOPED_TRACE(rawValue(c.tab).toStdString() + " " + rawValue(c.layout).toStdString());
        rig.settings->setLayoutMode(c.layout);
        rig.view().selectTab(c.tab);
        // Delivers waiting events such as layout requests, so that the new content has its
        // geometry before the wheel is turned over it.
        QCoreApplication::sendPostedEvents();
        QWidget& content = *rig.view().tabContent();
        std::vector<QWidget*> controls;
        for (QWidget* w : content.findChildren<QWidget*>()) {
            // Hidden controls are left out, since a user cannot put the pointer over them.
            if (w->isVisibleTo(&content)
                && (qobject_cast<PrefsSlider*>(w) || qobject_cast<PrefsStepper*>(w)
                    || qobject_cast<SelectableChip*>(w)))
                controls.push_back(w);
        }
        ASSERT_FALSE(controls.empty());
        // Taken after setLayoutMode, which stores by itself; only writes caused by the wheel may
        // count.
        const int writes = rig.defaults.writeCount();
        for (QWidget* control : controls) {
            // At the page's end, where the page cannot take the turn down; then up, where it can.
            page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
            // At the end of the page the scroll area cannot use a downward turn, which is when a
            // control might take it for itself. Two are sent so that a control reacting only to
            // the second is caught as well.
            turnWheel(*control, -1);
            turnWheel(*control, -1);
            turnWheel(*control, +1);
        }
        EXPECT_EQ(rig.defaults.writeCount(), writes) << controls.size() << " controls";
    }
    EXPECT_TRUE(rig.settings->alertRules() == rules);
}

TEST(AlertsTab, ShowsTheFiguresTheEngineRunsWithAlsoBeyondTheControlsRanges)
{
    Rig rig;
    // Starts from the present rules, so only the fields set below differ from the defaults.
    AlertRuleConfig held = rig.settings->alertRules();
    held.cpuThresholdPercent = 400;
    held.cpuDurationSeconds = 3;
    held.tempThresholdCelsius = std::nan("");
    held.tempDurationSeconds = -9;
    held.fanAlertEnabled = true;
    held.fanThresholdPercent = 12.9;
    held.cooldownMinutes = 5000;
    rig.settings->setAlertRules(held);
    auto& tab = rig.tab<AlertsTab>(PrefsTab::alerts);
    const auto pills = tab.findChildren<PastelPill*>();
    const auto steppers = tab.findChildren<PrefsStepper*>();
    ASSERT_EQ(pills.size(), 3);
    ASSERT_EQ(steppers.size(), 4);
    // The engine compares with the threshold as held; one that is not a number turns its rule
    // off, so no figure stands for it. A duration or cooldown below 1 runs as 1.
    EXPECT_EQ(pills[0]->text(), QStringLiteral("≥ 400%"));
    EXPECT_EQ(pills[1]->text(), QStringLiteral("≥ --°C"));
    // 12.9 is cut to 12 but not raised to the slider's lowest value, 60. The pill shows the held
    // figure, while the slider shows the nearest position it has.
    EXPECT_EQ(pills[2]->text(), QStringLiteral("≥ 12%"));
    // 3 is below the stepper's first value, 5, and is still shown, because the rule runs with it.
    EXPECT_EQ(steppers[0]->labelText(), QStringLiteral("持续 3s"));
    EXPECT_EQ(steppers[1]->labelText(), QStringLiteral("持续 1s"));
    EXPECT_EQ(steppers[3]->labelText(), QStringLiteral("5000 分钟"));
    EXPECT_EQ(rig.settings->alertRules().tempDurationSeconds, -9) << "showing writes nothing";
    EXPECT_EQ(rig.settings->alertRules().cooldownMinutes, 5000) << "showing writes nothing";

    // A step from beyond an end goes to that end, never further away; none goes past an end.
    steppers[0]->stepBy(+1);
    EXPECT_EQ(rig.settings->alertRules().cpuDurationSeconds, 5);
    EXPECT_EQ(steppers[0]->labelText(), QStringLiteral("持续 5s"));
    // A step up from 5000 would lead further from the range, so it changes nothing. A step down
    // goes straight to the upper end, 60, and not to 4999.
    steppers[3]->stepBy(+1);
    EXPECT_EQ(rig.settings->alertRules().cooldownMinutes, 5000);
    steppers[3]->stepBy(-1);
    EXPECT_EQ(rig.settings->alertRules().cooldownMinutes, 60);
    EXPECT_EQ(steppers[3]->labelText(), QStringLiteral("60 分钟"));
    EXPECT_EQ(rig.settings->alertRules().cpuThresholdPercent, 400) << "the rest of the record is kept";
}

// Every text of the detail pane is shown whole: a wrapped one as tall as its lines at its width, a
// one-line one as wide as it is.
TEST(PreferencesView, TextsWrapWholeAtTheSmallestAndTheFirstWindowSize)
{
    Rig rig;
    // Writes fail from here on, so the next change brings up the save warning. It takes space in
    // the window, which makes the layout check harder to pass.
    rig.defaults.setFailWrites(true);
    rig.settings->setSingleIconItems({MenuBarModuleKind::cpu, MenuBarModuleKind::memory});
    ASSERT_TRUE(rig.view().saveProblem().isVisibleTo(&rig.view()));
    // The smallest size the window allows and its first size where the screen has room for it.
    const QSize sizes[] = {{760, 680}, {860, 790}};
    for (const QSize size : sizes) {
        for (const TabCase& c : everyTab) {
            SCOPED_TRACE(QStringLiteral("%1x%2 %3 %4")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(rawValue(c.tab), rawValue(c.layout))
                             .toStdString());
            rig.settings->setLayoutMode(c.layout);
            rig.view().selectTab(c.tab);
            rig.view().resize(size);
            // Text heights depend on the final width, so pending layout work is finished before
            // measuring; otherwise sizes from the previous round would be compared.
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
            const QWidget* pane = rig.view().detailTitle().parentWidget();
            int checked = 0;
            for (PrefsText* text : pane->findChildren<PrefsText*>()) {
                if (!text->isVisibleTo(&rig.view()))
                    continue;
                ++checked;
                // A wrapping text is judged by the height its present width calls for, a single
                // line by its preferred width. More room than needed is fine in both cases.
                if (text->hasHeightForWidth())
                    EXPECT_GE(text->height(), text->heightForWidth(text->width()))
                        << text->text().toStdString();
                else
                    EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
            }
            // Guards against a pane where the search finds next to nothing and the loop passes
            // without checking.
            EXPECT_GT(checked, 3);
        }
    }
}

TEST(MenuBarTab, TwoQuickChangesBothStoreAndTheTabShowsTheLast)
{
    Rig rig;
    rig.settings->setLayoutMode(MenuBarLayoutMode::modular);
    rig.tab<MenuBarTab>(PrefsTab::menuBar);
    // Both within one turn of the event loop.
    rig.chip(QStringLiteral("风扇"))->click();
    rig.chip(QStringLiteral("电池"))->click();
    rig.chip(QStringLiteral("环形进度"))->click();
    rig.chip(QStringLiteral("纯数值"))->click();
    using enum MenuBarModuleKind;
    // The first four are the default modules, and the two clicked ones follow in click order.
    EXPECT_EQ(
        rig.settings->enabledModularItems(), (std::vector {cpu, memory, thermal, network, fan, battery}));
    EXPECT_EQ(rig.settings->modularStyle(), ModuleDisplayStyle::valueOnly);
    EXPECT_TRUE(rig.chip(QStringLiteral("纯数值"))->isSelected());
    EXPECT_FALSE(rig.chip(QStringLiteral("环形进度"))->isSelected());
    // Looks at the stored record too, so a value held only in memory would not pass.
    EXPECT_TRUE(rig.defaults.data(AppSettings::storageKey())->contains(R"("modularStyle":"valueOnly")"));
}

TEST(AlertsTab, TestButtonPostsOneNotificationPerPressAlsoWhileMuted)
{
    Rig rig;
    // Both flags are set before the tab is opened, so that it works as an installed copy with an
    // identifier.
    rig.installed.installed = true;
    rig.installed.identifier = true;
    auto& tab = rig.tab<AlertsTab>(PrefsTab::alerts);
    // Muting is on by default, and the test means something only while it is, so this is asserted
    // first.
    ASSERT_TRUE(rig.settings->alertRules().muteWhenLowPowerOrPresentation);
    tab.testButton().click();
    tab.testButton().click();
    // Two quick presses give two notifications, so the test button is not held back by the alerts'
    // cooldown.
    ASSERT_EQ(rig.notifications.posted.size(), 2U);
    EXPECT_EQ(rig.notifications.posted[0].title, QStringLiteral("Mireval 告警测试"));
}

TEST(PreferencesView, UnwritableSettingsAreSaidAndTheChangeHoldsAndIsSavedLater)
{
    Rig rig;
    EXPECT_FALSE(rig.view().saveProblem().isVisibleTo(&rig.view()));
    // Turned on only after the window is up, so the first check has seen the warning hidden.
    rig.defaults.setFailWrites(true);
    rig.tab<PerformanceTab>(PrefsTab::performance);
    rig.chip(QStringLiteral("0.5s 极速"))->click();
    EXPECT_EQ(rig.settings->refreshInterval(), RefreshIntervalPreset::fast) << "in effect for the session";
    EXPECT_TRUE(rig.view().saveProblem().isVisibleTo(&rig.view()));

    rig.defaults.setFailWrites(false);
    // The value already in effect is chosen last, by way of another one, so that it is stored by a
    // real change. The first write that succeeds may clear the warning.
    rig.chip(QStringLiteral("5.0s 省电"))->click();
    rig.chip(QStringLiteral("0.5s 极速"))->click();
    EXPECT_FALSE(rig.view().saveProblem().isVisibleTo(&rig.view()));
    // The fast preset is stored as its seconds, 0.5, which shows that the choice made while writes
    // failed has now reached the store.
    EXPECT_TRUE(rig.defaults.data(AppSettings::storageKey())->contains("\"refreshInterval\":0.5"));
}

} // namespace
