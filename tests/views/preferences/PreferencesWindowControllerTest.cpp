/*
 * Drives the preferences window through its controller, with the machine, the desktop's windows
 * and the key-value store replaced by fakes. Rig wires real settings, a metrics store and a
 * controller together; a test calls show(), takes the window from the controller, clicks or types
 * into it, and reads the outcome from the window, the settings or the fakes' counters. The window
 * exists only after show(), so that call has to come first. The size and stored-name checks need
 * no Rig, as they call static or free functions.
 */
#include "views/preferences/PreferencesWindowController.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "views/preferences/PreferencesView.h"
#include "views/preferences/PrefsPillButton.h"
#include "views/preferences/PrefsSidebarItem.h"
#include "views/preferences/PrefsText.h"
#include "views/preferences/PrefsWebLink.h"
#include "views/theme/PastelPill.h"

#include "FakeDesktopWindows.h"
#include "FakeKeyValueStore.h"
#include "FakeMachine.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Leaves the window unbuilt, so a test can still change settings or connect to signals before the
// first show(). The link callback captures this and appends to opened, so a Rig has to stay where
// it was constructed.
class Rig : public FakeMachine {
public:
    Rig()
    {
        // One default processor entry and a memory reading are in place before the store is built,
        // because its collectors come from this fake machine.
        mach.ticks = std::vector<MachHost::ProcessorTicks> {{}};
        mach.vm = MachHost::VmStatistics {};
        // The order is fixed: the store is built from the settings and the controller from the
        // store.
        settings = std::make_unique<AppSettings>(defaults);
        store = std::make_unique<MetricsStore>(*settings, collectors(), services());
        controller = std::make_unique<PreferencesWindowController>(*store, desktops, installed, productPage,
            autostart.path(), [this](const QUrl& url) { opened.push_back(url); });
    }

    ProductPage productPage {
        QUrl(QStringLiteral("https://example.org/Mireval")), QStringLiteral("example.org/Mireval")};
    // Members are destroyed in reverse order of declaration, so the controller goes first, while
    // the opened list, the fake desktops, the store, the settings and these defaults still exist.
    // Keep controller last when adding a member it uses.
    FakeKeyValueStore defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<MetricsStore> store;
    FakeDesktopWindows desktops;
    QTemporaryDir autostart;
    std::vector<QUrl> opened;
    std::unique_ptr<PreferencesWindowController> controller;
};

TEST(PreferencesWindowController, BuildsTheWindowOnceAndRaisesItLater)
{
    Rig rig;
    EXPECT_EQ(rig.controller->window(), nullptr);
    int refreshed = 0;
    // Connected before the first show(), so that the signal from that show is counted too.
    QObject::connect(
        &rig.controller->launchAtLogin(), &LaunchAtLoginManager::isEnabledChanged, [&] { ++refreshed; });

    rig.controller->show();
    PreferencesView* window = rig.controller->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowType(), Qt::Window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mireval 偏好设置"));
    // The test screen (800 x 600) is smaller than the window would like: it fits inside.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The expected size is computed from the actual screen, so the test also holds on a screen
    // other than 800 x 600.
    const auto fitting = PreferencesWindowController::windowSizeFor(area.size());
    EXPECT_EQ(window->size(), fitting.size);
    EXPECT_EQ(window->minimumSize(), fitting.minimum);
    EXPECT_TRUE(
        area.contains(QRect(window->pos(), window->size() + PreferencesWindowController::frameAllowance)))
        << window->x() << "," << window->y();
    // A window that was just built is not moved between desktops; only the later show() has to
    // fetch it.
    EXPECT_TRUE(rig.desktops.movedToCurrent.empty());
    EXPECT_EQ(refreshed, 1);

    // Tab, position and size are all moved away from their first values, so the second show()
    // would be caught if it rebuilt the window or placed it afresh.
    window->selectTab(PrefsTab::alerts);
    window->move(33, 44);
    window->resize(900, 700);
    window->close();
    EXPECT_FALSE(window->isVisible());

    rig.controller->show();
    EXPECT_EQ(rig.controller->window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->selectedTab(), PrefsTab::alerts);
    EXPECT_EQ(window->pos(), QPoint(33, 44));
    EXPECT_EQ(window->size(), QSize(900, 700));
    // Exactly one entry: the second show() moved this window to the current desktop once.
    EXPECT_EQ(rig.desktops.movedToCurrent, std::vector<quintptr> {window->winId()});
    EXPECT_EQ(refreshed, 2) << "the login item is read at every show";
}

// The window with its frame never asks for more than the work area: 40 points of height and 16 of
// width are left for the window manager's frame, and on a small screen the minimum shrinks too.
TEST(PreferencesWindowController, WindowSizeFollowsTheWorkArea)
{
    using Size = PreferencesWindowController::WindowSize;
    // Height is the work area's less 40, capped at 790: 800 gives 760, while 1000 would give 960
    // and stays at 790. Width is capped at 860 in the same way, less 16: 800 gives 784. The
    // minimum is 760 x 680 or the size itself where that is smaller, so 640 x 480 gives 624 x 440
    // for both. An area of 10 x 10 gives 0, not a negative size, and no area at all gives the full
    // caps.
    const std::vector<std::pair<std::optional<QSize>, Size>> cases {
        {QSize(1280, 800), {{860, 760}, {760, 680}}},
        {QSize(1280, 760), {{860, 720}, {760, 680}}},
        {QSize(1280, 720), {{860, 680}, {760, 680}}},
        {QSize(1280, 830), {{860, 790}, {760, 680}}},
        {QSize(1920, 1000), {{860, 790}, {760, 680}}},
        {QSize(1280, 700), {{860, 660}, {760, 660}}},
        // 1024 x 600 with a panel of 24: the work area is 576 high.
        {QSize(1024, 576), {{860, 536}, {760, 536}}},
        {QSize(800, 400), {{784, 360}, {760, 360}}},
        {QSize(640, 480), {{624, 440}, {624, 440}}},
        {QSize(10, 10), {{0, 0}, {0, 0}}},
        {std::nullopt, {{860, 790}, {760, 680}}},
    };
    for (const auto& [visible, expected] : cases) {
        // In a failure message -1 marks the case without a work area.
        SCOPED_TRACE(visible ? visible->height() : -1);
        const Size size = PreferencesWindowController::windowSizeFor(visible);
        EXPECT_EQ(size.size, expected.size);
        EXPECT_EQ(size.minimum, expected.minimum);
        if (visible) {
            // The floor of 40 is for areas lower than the allowance: at height 10 the size is 0,
            // and 0 + 40 has to be compared with 40, not with 10.
            EXPECT_LE(size.size.height() + 40, std::max(visible->height(), 40));
            EXPECT_LE(size.minimum.height(), size.size.height());
        }
    }
}

// Escape and Ctrl+W close the window, as they close any settings window; it stays built.
TEST(PreferencesWindowController, EscapeAndControlWClose)
{
    // Each key gets a Rig of its own, since the first one leaves its window closed.
    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        Rig rig;
        rig.controller->show();
        PreferencesView* window = rig.controller->window();
        // Qt's window shortcuts fire only in an active window, so the key is sent after
        // activation, not straight after show().
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(window->isVisible()) << QKeySequence(keys).toString().toStdString();
        EXPECT_EQ(rig.controller->window(), window);
    }
}

// One sidebar tab with the texts its detail pane must show. The reset pill is expected on the
// menu-bar and general tabs and hidden on the other two.
struct TabCase {
    PrefsTab tab;
    QString title;
    QString subtitle;
    bool resetPill;
};

class PreferencesTabs : public ::testing::TestWithParam<TabCase> { };

TEST_P(PreferencesTabs, SidebarButtonShowsItsTabWithTitleSubtitleAndResetPill)
{
    Rig rig;
    rig.controller->show();
    PreferencesView& view = *rig.controller->window();
    EXPECT_EQ(view.selectedTab(), PrefsTab::menuBar);
    // A QPointer turns null when its widget is deleted, so it can prove later that the old content
    // is gone and not merely hidden.
    const QPointer<QWidget> before = view.tabContent();
    view.sidebarItem(GetParam().tab).click();

    EXPECT_EQ(view.selectedTab(), GetParam().tab);
    EXPECT_EQ(view.detailTitle().text(), GetParam().title);
    EXPECT_EQ(view.detailSubtitle().text(), GetParam().subtitle);
    EXPECT_EQ(view.resetPill().isVisible(), GetParam().resetPill);
    for (const PrefsTab tab : allCases<PrefsTab>())
        EXPECT_EQ(view.sidebarItem(tab).isSelected(), tab == GetParam().tab);
    // Clicking the menu-bar item selects the tab that is already open, so nothing is claimed there
    // about its old content.
    if (GetParam().tab != PrefsTab::menuBar) {
        EXPECT_TRUE(before.isNull()) << "only the selected tab's content exists";
    }
    EXPECT_NE(view.tabContent(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Tabs, PreferencesTabs,
    ::testing::Values(TabCase {PrefsTab::menuBar, QStringLiteral("菜单栏"),
                          QStringLiteral("定制顶部状态栏排版、实时预览宽度预算与色彩策略"), true},
        TabCase {PrefsTab::general, QStringLiteral("通用与外观"),
            QStringLiteral("调整面板风格、浅深色外观、开机自启与计量单位"), true},
        TabCase {PrefsTab::performance, QStringLiteral("性能与采集"),
            QStringLiteral("控制后台采样频率、省电自动降频与置顶悬浮窗"), false},
        TabCase {PrefsTab::alerts, QStringLiteral("告警与通知"),
            QStringLiteral("配置持续超限阈值规则与防打扰冷却策略"), false}));

TEST(PrefsTab, StoredValuesAreTheCaseNames)
{
    EXPECT_EQ(prefsTabFromRaw(u"performance"), PrefsTab::performance);
    EXPECT_EQ(rawValue(PrefsTab::menuBar), QStringLiteral("menuBar"));
    // Matching is case-sensitive: a capital first letter is enough to make the name unknown, and
    // an unknown name gives nullopt, not a default tab.
    EXPECT_EQ(prefsTabFromRaw(u"MenuBar"), std::nullopt);
    EXPECT_EQ(prefsTabFromRaw(u""), std::nullopt);
}

TEST(PreferencesView, ResetPillRestoresTheElevenLookSettingsAndNothingElse)
{
    Rig rig;
    AppSettings& s = *rig.settings;
    // Each of these eleven values differs from the one expected after the reset, so a setting the
    // pill forgot would show up below.
    s.setLayoutMode(MenuBarLayoutMode::modular);
    s.setColorStrategy(MenuBarColorStrategy::colorfulAlways);
    s.setCompactShowTemp(false);
    s.setCompactShowFan(false);
    s.setCompactShowNetwork(false);
    s.setSingleIconItems({MenuBarModuleKind::gpu, MenuBarModuleKind::fan});
    s.setSingleIconBadgeMode(SingleIconBadgeMode::none);
    s.setCompactDashboard(false);
    s.setExpandedCards({DashboardCardKind::cpu, DashboardCardKind::disk});
    s.setVisualStyle(DashboardVisualStyle::pastelCards);
    s.setMenuBarBackgroundOpacity(0.6);
    // Settings outside the group.
    s.setEnabledModularItems({MenuBarModuleKind::battery});
    // These are moved off as well, so that a reset reaching too far would be noticed.
    s.setModularStyle(ModuleDisplayStyle::ring);
    s.setShowGPUCard(false);
    s.setTemperatureUnit(TemperatureUnit::fahrenheit);
    s.setAppearance(AppAppearance::dark);
    s.setShowDockIcon(true);
    s.setRefreshInterval(RefreshIntervalPreset::fast);
    s.setHudOpacity(0.55);
    s.setHudClickThrough(true);
    AlertRuleConfig rules;
    rules.cpuThresholdPercent = 77;
    s.setAlertRules(rules);

    rig.controller->show();
    // Read after show(), which keeps the writes of the set-up out of the difference.
    const int writes = rig.defaults.writeCount();
    int changes = 0;
    QObject::connect(&s, &AppSettings::changed, [&] { ++changes; });
    rig.controller->window()->resetPill().click();

    // Each restored setting signals and stores by itself, which makes eleven of both; merging them
    // into one write would change these counts.
    EXPECT_EQ(changes, 11);
    EXPECT_EQ(rig.defaults.writeCount() - writes, 11);
    EXPECT_EQ(s.layoutMode(), MenuBarLayoutMode::compactStack);
    EXPECT_EQ(s.colorStrategy(), MenuBarColorStrategy::monochromeAlways);
    EXPECT_TRUE(s.compactShowTemp());
    EXPECT_TRUE(s.compactShowFan());
    EXPECT_TRUE(s.compactShowNetwork());
    EXPECT_EQ(s.singleIconItems(), std::vector<MenuBarModuleKind> {MenuBarModuleKind::cpu});
    EXPECT_EQ(s.singleIconBadgeMode(), SingleIconBadgeMode::automatic);
    EXPECT_TRUE(s.compactDashboard());
    EXPECT_EQ(s.expandedCards(), std::set<DashboardCardKind> {DashboardCardKind::memory});
    EXPECT_EQ(s.visualStyle(), DashboardVisualStyle::cleanPills);
    EXPECT_EQ(s.menuBarBackgroundOpacity(), 0.0);

    EXPECT_EQ(s.enabledModularItems(), std::vector<MenuBarModuleKind> {MenuBarModuleKind::battery});
    EXPECT_EQ(s.modularStyle(), ModuleDisplayStyle::ring);
    EXPECT_FALSE(s.showGPUCard());
    EXPECT_EQ(s.temperatureUnit(), TemperatureUnit::fahrenheit);
    EXPECT_EQ(s.appearance(), AppAppearance::dark);
    EXPECT_TRUE(s.showDockIcon());
    EXPECT_EQ(s.refreshInterval(), RefreshIntervalPreset::fast);
    EXPECT_EQ(s.hudOpacity(), 0.55);
    EXPECT_TRUE(s.hudClickThrough());
    EXPECT_EQ(s.alertRules().cpuThresholdPercent, 77);
}

TEST(PreferencesView, WebLinkOpensTheProductPage)
{
    Rig rig;
    rig.controller->show();
    PreferencesView& view = *rig.controller->window();
    view.webLink().click();
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_EQ(rig.opened[0], QUrl(QStringLiteral("https://example.org/Mireval")));
    EXPECT_EQ(view.webLink().text(), QStringLiteral("example.org/Mireval"));
}

// The header's pill shows the version the build declares, the one `mireval --version` prints.
TEST(PreferencesView, HeaderShowsTheBuildsVersion)
{
    // The path climbs two levels from the fixtures folder to the build script.
    // MIREVAL_FIXTURES_DIR has to be a string literal, as it is joined to the rest at compile
    // time.
    QFile lists(QStringLiteral(MIREVAL_FIXTURES_DIR "/../../CMakeLists.txt"));
    ASSERT_TRUE(lists.open(QIODevice::ReadOnly));
    // The group captures digits and dots only, so a declaration of "VERSION 1.2.3 LANGUAGES" would
    // yield "1.2.3".
    const QRegularExpressionMatch declared
        = QRegularExpression(QStringLiteral(R"(project\(Mireval VERSION ([0-9.]+))"))
              .match(QString::fromUtf8(lists.readAll()));
    ASSERT_TRUE(declared.hasMatch());
    const QString version = declared.captured(1);

    Rig rig;
    rig.controller->show();
    QStringList pills;
    // The pill is found by its text among all pills of the window; contains() compares whole
    // strings, so a longer text with the version inside it does not count.
    for (const PastelPill* pill : rig.controller->window()->findChildren<PastelPill*>())
        pills << pill->text();
    EXPECT_TRUE(pills.contains(version)) << pills.join(u'|').toStdString();
}

} // namespace
