/*
 * Drives the status bar controller from scripted machine readings to what a fake status area ends
 * up showing. Each test builds a rig, sets the settings that must hold from the start, calls
 * start() to take a sample and create the controller, then changes a setting, an item or a reading
 * and looks at the fake bar, its items and the menu. Reactions to settings and to item signals are
 * queued, so a test has to call Rig::settle() before it looks at their effect, while
 * refreshImages() acts at once. The tool tip text is tested without a rig, straight from metrics.
 */
#include "menubar/StatusBarController.h"

#include "engine/MetricsStore.h"
#include "menubar/StatusItemRenderer.h"
#include "models/AppSettings.h"

#include "FakeKeyValueStore.h"
#include "FakeMachine.h"
#include "FakeStatusBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Kind = MenuBarModuleKind;
using Entry = StatusMenuEntry;

// The eight collectors over scripted sources, a store over them and a controller on a fake
// status area. The machine has one fan unless told otherwise.
class Rig : public FakeMachine {
public:
    explicit Rig(bool withFan = true)
    {
        // A fanless machine still answers FNum, with 0, so it differs from one whose fan count
        // cannot be read. With a fan, the speed keys for fan 0 are scripted as well: 2000 now,
        // within 1000 to 5000.
        if (withFan)
            smc.addUi8("FNum", 1).addFlt("F0Ac", 2000).addFlt("F0Mn", 1000).addFlt("F0Mx", 5000);
        else
            smc.addUi8("FNum", 0);
        smc.addFlt("Tp01", 50).addKeyCount();
        registry.userClients["AppleSMC"] = smc.opener();
        // The ULL suffix matters: 16 << 30 does not fit a 32-bit int, while 16ULL << 30 is
        // 17179869184 bytes, or 16 GiB.
        sysctl.setUInt64("hw.memsize", 16ULL << 30);
        sysctl.setInt32("kern.memorystatus_vm_pressure_level", 1);
        // One processor whose tick counts are left at their defaults. Samples that follow see the
        // same counts again until a test replaces them, which is what lets the refresh tests rely
        // on a reading that does not move.
        mach.ticks = std::vector<MachHost::ProcessorTicks> {{}};
        mach.vm = MachHost::VmStatistics {};
        settings = std::make_unique<AppSettings>(defaults);
    }

    // Built from the settings object the tests keep changing, so the store and the controller over
    // it see each change. The collectors and services come from the FakeMachine base, which is
    // constructed before this class's members and destroyed after them.
    MetricsStore& makeStore()
    {
        store = std::make_unique<MetricsStore>(*settings, collectors(), services());
        return *store;
    }

    // A store that has taken its first full sample, and the controller over it.
    StatusBarController& start()
    {
        // The order counts: the sample is requested, the work it queued is run by hand, and only
        // then is the controller made, so that its first images and menu already have readings,
        // such as the fan that the fan entry depends on. Settings that should shape the first
        // items have to be set before this call.
        makeStore();
        store->sampleOnce(true);
        queue.runAll();
        // The product page is copied into the actions here, so a test that wants another one must
        // assign it before start(). The lambdas capture the rig instead and read its fields when
        // they are called, so systemMonitorInstalled may be switched at any time later.
        controller = std::make_unique<StatusBarController>(*store, bar,
            StatusBarController::SystemActions {
                .openSystemMonitor = [this] { ++systemMonitorOpened; },
                .hasSystemMonitor = [this] { return systemMonitorInstalled; },
                .openUrl = [this](const QUrl& url) { openedUrls.push_back(url); },
                .quit = [this] { ++quits; },
                .productPage = productPage,
            });
        return *controller;
    }

    // Runs the reactions the settings changes queued.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    ProductPage productPage {
        QUrl(QStringLiteral("https://example.org/Mireval")), QStringLiteral("example.org/Mireval")};
    // The order of declaration is the order of lifetime: members are destroyed from the last to
    // the first, so the controller goes before the bar and the store it was given, and the store
    // before the settings and the key-value store below it. Moving the controller up would leave
    // it with dead references while it is torn down.
    FakeKeyValueStore defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<MetricsStore> store;
    FakeStatusBar bar;
    std::unique_ptr<StatusBarController> controller;

    // Filled in by the actions passed to the controller, so that a test can tell that an entry
    // ran, and how often, without a program or a browser being started.
    int systemMonitorOpened = 0;
    bool systemMonitorInstalled = true;
    std::vector<QUrl> openedUrls;
    int quits = 0;
};

QString moduleName(const char* kind)
{
    return StatusBarController::moduleAutosavePrefix + QString::fromLatin1(kind);
}

// Turns a menu into a plain list that can be compared in one go. Separators become "---", so their
// number and place are checked along with the titles.
std::vector<QString> titles(const std::vector<Entry>& entries)
{
    std::vector<QString> result;
    for (const Entry& entry : entries)
        result.push_back(entry.kind == Entry::Kind::separator ? QStringLiteral("---") : entry.title);
    return result;
}

// Returns the first match as a reference into `entries`, so the menu has to outlive it. Passing
// the result of buildMenu() directly works only when the entry is used within the same statement;
// otherwise keep the menu in a variable. A missing title throws, which fails the test with the
// title named instead of dereferencing end().
const Entry& entryTitled(const std::vector<Entry>& entries, const QString& title)
{
    const auto it
        = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.title == title; });
    if (it == entries.end())
        throw std::runtime_error("no entry " + title.toStdString());
    return *it;
}

// ---------------------------------------------------------------------------------------------
// Items

TEST(StatusBarControllerItems, ItemsFollowTheLayoutInListOrder)
{
    struct Case {
        const char* name;
        MenuBarLayoutMode layout;
        std::vector<Kind> modules;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"two-row", MenuBarLayoutMode::compactStack, {Kind::cpu}, {StatusBarController::primaryAutosaveName}},
        {"single icon", MenuBarLayoutMode::singleIcon, {Kind::cpu},
            {StatusBarController::primaryAutosaveName}},
        {"per module", MenuBarLayoutMode::modular, {Kind::cpu, Kind::memory, Kind::thermal, Kind::network},
            {moduleName("cpu"), moduleName("memory"), moduleName("thermal"), moduleName("network")}},
        {"per module, reordered", MenuBarLayoutMode::modular, {Kind::battery, Kind::fan, Kind::gpu},
            {moduleName("battery"), moduleName("fan"), moduleName("gpu")}},
        {"every module", MenuBarLayoutMode::modular,
            {Kind::cpu, Kind::memory, Kind::thermal, Kind::fan, Kind::network, Kind::gpu, Kind::battery},
            {moduleName("cpu"), moduleName("memory"), moduleName("thermal"), moduleName("fan"),
                moduleName("network"), moduleName("gpu"), moduleName("battery")}},
        // A hand-edited record may list a kind twice: one item, where it is first listed.
        {"kind listed twice", MenuBarLayoutMode::modular, {Kind::cpu, Kind::memory, Kind::cpu},
            {moduleName("cpu"), moduleName("memory")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Both settings are in place before start(), so the items are those built by the
        // controller's constructor, with no queued rebuild involved.
        rig.settings->setLayoutMode(c.layout);
        rig.settings->setEnabledModularItems(c.modules);
        StatusBarController& controller = rig.start();
        EXPECT_EQ(rig.bar.names(), c.expected);
        // The two accessors exclude each other: the two-row and single-icon layouts have a primary
        // item and no module items, the per-module layout has module items and no primary one.
        EXPECT_EQ(controller.primaryItem() != nullptr, c.layout != MenuBarLayoutMode::modular);
        EXPECT_EQ(
            controller.modularItems().size(), c.layout == MenuBarLayoutMode::modular ? c.expected.size() : 0);
        for (const auto& item : rig.bar.items)
            EXPECT_FALSE(item->image.image.isNull()) << item->autosaveName().toStdString();
    }
}

TEST(StatusBarControllerItems, LayoutChangesRebuildAfterTheChange)
{
    Rig rig;
    rig.settings->setLayoutMode(MenuBarLayoutMode::modular);
    rig.start();
    // No module list is set, so the default one applies. Its four items are what the four removals
    // below are counted against; elsewhere its order is relied on too, with memory at index 1 and
    // network at index 3.
    ASSERT_EQ(rig.bar.items.size(), 4u);

    rig.settings->setLayoutMode(MenuBarLayoutMode::compactStack);
    EXPECT_EQ(rig.bar.items.size(), 4u) << "the items are rebuilt after the change, not inside it";
    Rig::settle();
    EXPECT_EQ(rig.bar.names(), std::vector<QString> {StatusBarController::primaryAutosaveName});
    EXPECT_EQ(rig.bar.removals, 4);
    EXPECT_TRUE(rig.controller->modularItems().empty());

    // Two settings change before the queue is run, and the result has to reflect both: one gpu
    // item, not the default modules that the list held when the per-module layout was last in use.
    rig.settings->setEnabledModularItems({Kind::gpu});
    rig.settings->setLayoutMode(MenuBarLayoutMode::modular);
    Rig::settle();
    EXPECT_EQ(rig.bar.names(), std::vector<QString> {moduleName("gpu")});
}

TEST(StatusBarControllerItems, WhichSettingsRebuildAndWhichRedraw)
{
    // A change that rebuilds takes the items down and adds new ones, which also draws them, so no
    // row has `rebuilds` without `redraws`. The last rows concern only the panel and must leave
    // the status area alone. Each row runs on a fresh rig with the default layout, which has a
    // single item; that is why a rebuild counts as exactly one removal and one addition.
    struct Case {
        const char* name;
        std::function<void(AppSettings&)> change;
        bool rebuilds;
        bool redraws;
    };
    const Case cases[] = {
        {"module list", [](AppSettings& s) { s.setEnabledModularItems({Kind::cpu}); }, true, true},
        {"two-row temperature", [](AppSettings& s) { s.setCompactShowTemp(false); }, true, true},
        {"two-row network", [](AppSettings& s) { s.setCompactShowNetwork(false); }, true, true},
        {"same layout again", [](AppSettings& s) { s.setLayoutMode(s.layoutMode()); }, true, true},
        {"two-row fan", [](AppSettings& s) { s.setCompactShowFan(false); }, false, true},
        {"colour strategy", [](AppSettings& s) { s.setColorStrategy(MenuBarColorStrategy::colorfulAlways); },
            false, true},
        {"temperature unit", [](AppSettings& s) { s.setTemperatureUnit(TemperatureUnit::fahrenheit); }, false,
            true},
        {"bits", [](AppSettings& s) { s.setNetworkSpeedInBits(true); }, false, true},
        {"module style", [](AppSettings& s) { s.setModularStyle(ModuleDisplayStyle::valueOnly); }, false,
            true},
        {"background", [](AppSettings& s) { s.setMenuBarBackgroundOpacity(0.5); }, false, true},
        {"single-icon items", [](AppSettings& s) { s.setSingleIconItems({Kind::memory}); }, false, true},
        {"badge mode", [](AppSettings& s) { s.setSingleIconBadgeMode(SingleIconBadgeMode::always); }, false,
            true},
        {"card style", [](AppSettings& s) { s.setVisualStyle(DashboardVisualStyle::pastelCards); }, false,
            false},
        {"appearance", [](AppSettings& s) { s.setAppearance(AppAppearance::dark); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.start();
        // A rebuild shows in what the status area is asked to do, not in the item's address,
        // which the allocator may well hand out again.
        const int additions = rig.bar.additions;
        const int removals = rig.bar.removals;
        // The emptied tool tip is the probe for a redraw: both a refresh and a newly built item
        // write it again, so it stays empty only if nothing was drawn. The item is looked up anew
        // after the change because a rebuild destroys the one cleared here.
        rig.bar.at(0).toolTip.clear();
        c.change(*rig.settings);
        Rig::settle();
        EXPECT_EQ(rig.bar.removals - removals, c.rebuilds ? 1 : 0);
        EXPECT_EQ(rig.bar.additions - additions, c.rebuilds ? 1 : 0);
        EXPECT_EQ(!rig.bar.at(0).toolTip.isEmpty(), c.redraws);
    }
}

// ---------------------------------------------------------------------------------------------
// Refresh

TEST(StatusBarControllerRefresh, LengthFollowsTheImageOnlyBeyondHalfAPoint)
{
    // The limit itself is still tolerated, in both directions: an item 0.5 points off keeps its
    // length, while one 0.51 too long or 0.6 too short is set back to the image's width.
    struct Case {
        double offset;
        bool written;
    };
    const Case cases[]
        = {{0, false}, {0.4, false}, {-0.5, false}, {0.5, false}, {0.51, true}, {-0.6, true}, {12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Rig rig;
        rig.start();
        FakeStatusItem& item = rig.bar.at(0);
        const qreal width = item.image.widthPt;
        ASSERT_GT(width, 0);
        EXPECT_DOUBLE_EQ(item.length(), width) << "a new item takes its first image's width";

        // placeLength() plays the status area giving the item another length. The write counter is
        // cleared after it, so that only what refreshImages() does is counted.
        item.placeLength(width + c.offset);
        item.lengthWrites = 0;
        rig.controller->refreshImages();
        EXPECT_EQ(item.lengthWrites, c.written ? 1 : 0);
        // When nothing is written the item has to keep the length it was given, offset included;
        // with an offset of 0.4 that is width + 0.4, not the image's width.
        EXPECT_DOUBLE_EQ(item.length(), c.written ? width : width + c.offset);
    }
}

// A refresh that changes none of the compact image's texts and colours draws no image and hands
// none over; a new text, colour or pixel ratio does.
TEST(StatusBarControllerRefresh, AnUnchangedCompactImageIsNotDrawnAgain)
{
    Rig rig;
    rig.settings->setLayoutMode(MenuBarLayoutMode::compactStack);
    rig.start();
    FakeStatusItem& item = rig.bar.at(0);
    // Counts the images handed to the item so far, the first one from start() included. From here
    // on `writes` is the expected total: it is raised by one just where a new image is due, so a
    // second, needless drawing fails as well as a missing one.
    int writes = item.imageWrites;
    ASSERT_GE(writes, 1);
    const QImage first = item.image.image;

    rig.controller->refreshImages();
    rig.controller->refreshImages();
    EXPECT_EQ(item.imageWrites, writes);

    rig.settings->setTemperatureUnit(TemperatureUnit::fahrenheit);
    Rig::settle();
    EXPECT_EQ(item.imageWrites, ++writes);
    EXPECT_NE(item.image.image, first);

    // Only the flag is changed and no signal is sent, so the refresh itself has to ask the item
    // for its appearance. The same goes for the pixel ratio below.
    item.dark = false;
    rig.controller->refreshImages();
    EXPECT_EQ(item.imageWrites, ++writes);
    item.pixelRatio = 1;
    rig.controller->refreshImages();
    EXPECT_EQ(item.imageWrites, ++writes);
    EXPECT_EQ(item.image.image.devicePixelRatio(), 1);
    // The new ratio has to be remembered with the image; if it were not, each refresh from now on
    // would draw again.
    rig.controller->refreshImages();
    EXPECT_EQ(item.imageWrites, writes);

    // The length is still kept to the image's when the status area changed it.
    item.placeLength(item.image.widthPt + 5);
    rig.controller->refreshImages();
    EXPECT_DOUBLE_EQ(item.length(), item.image.widthPt);
    EXPECT_EQ(item.imageWrites, writes);
}

TEST(StatusBarControllerRefresh, EveryItemGetsTheSameToolTipAndItsOwnAppearance)
{
    Rig rig;
    rig.settings->setLayoutMode(MenuBarLayoutMode::modular);
    rig.start();
    const QString toolTip = rig.bar.at(0).toolTip;
    EXPECT_TRUE(toolTip.startsWith(QStringLiteral("Mireval · CPU ")));
    for (const auto& item : rig.bar.items)
        EXPECT_EQ(item->toolTip, toolTip);

    // The network item is always a template image in the menu bar's own colour: light on a
    // dark bar, dark on a light one.
    FakeStatusItem& network = rig.bar.at(3);
    // Guards the index: the lightness checks below make sense only for the network item, and a
    // changed default module list would otherwise make them test another one.
    ASSERT_EQ(network.autosaveName(), moduleName("network"));
    // Takes the first fully opaque pixel, row by row, since a half-transparent edge pixel says
    // less about the ink. It returns -1 if there is none, a value no real lightness can have.
    const auto inkLightness = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 255)
                    return pixel.lightnessF();
            }
        }
        return -1.0f;
    };
    EXPECT_GT(inkLightness(network.image.image), 0.8);
    network.dark = false;
    rig.controller->refreshImages();
    EXPECT_LT(inkLightness(network.image.image), 0.3);
    // Without this an image with no opaque pixel would pass the check above, as -1 is below 0.3
    // too.
    EXPECT_GE(inkLightness(network.image.image), 0);
}

// A new appearance or pixel ratio of an item is drawn as soon as the item reports it, with
// sampling paused too.
TEST(StatusBarControllerRefresh, AnAppearanceChangeRedrawsAtOnceWhilePaused)
{
    Rig rig;
    rig.start();
    // With the store paused and no call to refreshImages() in this test, the item's own signal is
    // the only thing left that can bring a new image.
    rig.store->setPaused(true);
    FakeStatusItem& item = rig.bar.at(0);
    ASSERT_EQ(item.image.image.devicePixelRatio(), 2);
    const QImage dark = item.image.image;
    item.dark = false;
    item.pixelRatio = 1;
    emit item.appearanceChanged();
    Rig::settle();
    EXPECT_EQ(item.image.image.devicePixelRatio(), 1);
    EXPECT_EQ(item.image.image.width(), std::ceil(item.image.widthPt));
    // Back to the first ratio, so that the comparison with `dark` is between images of the same
    // ratio. At ratio 1 they would differ in size and the check would pass whatever the ink.
    item.pixelRatio = 2;
    emit item.appearanceChanged();
    Rig::settle();
    EXPECT_NE(item.image.image, dark) << "still drawn for a dark bar";
}

// A host that picks among sizes gets the image drawn at every pixel ratio the item asks for, not
// one image it would scale.
TEST(StatusBarControllerRefresh, ItemsGetTheImageDrawnAtEveryRatioTheyAskFor)
{
    for (const MenuBarLayoutMode mode : allCases<MenuBarLayoutMode>()) {
        Rig rig;
        rig.settings->setLayoutMode(mode);
        rig.start();
        FakeStatusItem& item = rig.bar.at(0);
        item.pixelRatio = 1;
        // An image is 22 points high, so a ratio stands for a pixel height: 16.0 / 22 gives 16
        // pixels and 1.5 gives 33. The main image follows pixelRatio, here 1, and the further ones
        // keep the order in which they were asked for.
        item.alternatives = {16.0 / 22, 1.5};
        rig.controller->refreshImages();
        ASSERT_EQ(item.image.alternatives.size(), 2U) << rawValue(mode).toStdString();
        EXPECT_EQ(item.image.image.height(), 22);
        EXPECT_EQ(item.image.alternatives[0].height(), 16);
        EXPECT_EQ(item.image.alternatives[1].height(), 33);
        EXPECT_DOUBLE_EQ(item.image.alternatives[1].devicePixelRatio(), 1.5);
        // A fractional width is rounded up to whole pixels, so the right edge of the drawing is
        // not cut off.
        EXPECT_EQ(item.image.alternatives[1].width(), std::ceil(item.image.widthPt * 1.5));
    }
}

// A ring offered at several sizes (to a status-notifier host) is drawn at its further sizes only
// when its image changed: an unchanged sample keeps the very images drawn before.
TEST(StatusBarControllerRefresh, AnUnchangedRingIsNotDrawnAgainAtItsOtherSizes)
{
    for (const MenuBarLayoutMode mode : {MenuBarLayoutMode::singleIcon, MenuBarLayoutMode::modular}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        Rig rig;
        rig.settings->setLayoutMode(mode);
        rig.start();
        FakeStatusItem& item = rig.bar.at(0);
        item.alternatives = {16.0 / 22, 24.0 / 22, 32.0 / 22};
        rig.controller->refreshImages();
        ASSERT_EQ(item.image.alternatives.size(), 3U);
        // QImage copies that share their data have the same cache key, and a newly drawn image
        // gets another. Comparing keys therefore shows whether the image was drawn again, even
        // where the pixels would come out equal.
        const qint64 drawn = item.image.alternatives[2].cacheKey();
        rig.controller->refreshImages();
        EXPECT_EQ(item.image.alternatives[2].cacheKey(), drawn);
        // Another ink: drawn again at every size.
        item.dark = !item.dark;
        rig.controller->refreshImages();
        ASSERT_EQ(item.image.alternatives.size(), 3U);
        EXPECT_NE(item.image.alternatives[2].cacheKey(), drawn);
        // Other sizes asked for: drawn at those.
        item.alternatives = {1.0, 2.0};
        rig.controller->refreshImages();
        ASSERT_EQ(item.image.alternatives.size(), 2U);
        EXPECT_DOUBLE_EQ(item.image.alternatives[1].devicePixelRatio(), 2.0);
    }
}

// In every layout a sample that changes nothing shown draws nothing, and one that changes a
// number shown redraws the image.
TEST(StatusBarControllerRefresh, AnAppliedSampleRedrawsOnlyWhatItChanged)
{
    for (const MenuBarLayoutMode mode : allCases<MenuBarLayoutMode>()) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        Rig rig;
        rig.settings->setLayoutMode(mode);
        rig.start();
        // Links sampling to drawing: each update the store reports runs a refresh, so the number
        // of image writes shows what a sample led to.
        rig.store->setOnMetricsUpdated([&] { rig.controller->refreshImages(); });
        FakeStatusItem& item = rig.bar.at(0);
        const auto sample = [&] {
            rig.store->sampleOnce(false);
            rig.queue.runAll();
        };
        // One sample with the refresh linked up comes before the count is taken, so a change that
        // it still brings to the image is not held against the idle sample that follows.
        sample();
        const int writes = item.imageWrites;
        const QImage idle = item.image.image;
        sample();
        EXPECT_EQ(item.imageWrites, writes);

        // The processor goes from idle to busy: its number changes in each layout's first image.
        rig.mach.ticks = std::vector<MachHost::ProcessorTicks> {{.user = 1000}};
        sample();
        EXPECT_EQ(item.imageWrites, writes + 1);
        EXPECT_NE(item.image.image, idle);
    }
}

// ---------------------------------------------------------------------------------------------
// Clicks

TEST(StatusBarControllerClicks, PlainClickTogglesThePanelOtherClicksOpenTheMenu)
{
    struct Case {
        StatusItemClick click;
        bool toggles;
    };
    for (const Case c : {Case {StatusItemClick::left, true}, Case {StatusItemClick::right, false},
             Case {StatusItemClick::controlLeft, false}}) {
        SCOPED_TRACE(static_cast<int>(c.click));
        Rig rig;
        rig.settings->setLayoutMode(MenuBarLayoutMode::modular);
        rig.start();
        std::vector<StatusItem*> toggled;
        // Keeps the items in the order of the calls, so the comparison below covers both which
        // item was passed on and that it happened once.
        rig.controller->setOnTogglePopover([&](StatusItem& item) { toggled.push_back(&item); });
        // The second item is used so that a controller that passes on or anchors to the first one,
        // whatever was clicked, fails.
        FakeStatusItem& memory = rig.bar.at(1);
        memory.press(c.click);
        if (c.toggles) {
            EXPECT_EQ(toggled, std::vector<StatusItem*> {&memory});
            EXPECT_FALSE(rig.bar.menu);
        } else {
            EXPECT_TRUE(toggled.empty());
            ASSERT_TRUE(rig.bar.menu);
            EXPECT_EQ(rig.bar.menuAnchor, &memory);
            EXPECT_EQ(rig.bar.menu->front().title, QStringLiteral("菜单栏布局模式"));
        }
    }
}

TEST(StatusBarControllerClicks, PlainClickWithoutCallbackDoesNothing)
{
    Rig rig;
    rig.start();
    // Without a callback the plain click must not fall back to opening the menu, which belongs to
    // the other clicks.
    rig.bar.at(0).press(StatusItemClick::left);
    EXPECT_FALSE(rig.bar.menu);
}

// ---------------------------------------------------------------------------------------------
// The status menu

TEST(StatusBarControllerMenu, EntriesByLayoutAndFans)
{
    const QString website = QStringLiteral("访问官网 (example.org/Mireval)");
    const std::vector<QString> tail {QStringLiteral("面板卡片风格"), QStringLiteral("打开置顶悬浮窗 (HUD)"),
        QStringLiteral("暂停监控"), QStringLiteral("---"), QStringLiteral("打开系统活动监视器"),
        QStringLiteral("偏好设置…"), QStringLiteral("---"), website, QStringLiteral("退出 Mireval")};
    // Takes the head by value and appends the common tail to that copy. The layouts differ only in
    // their first entries: the network switch needs the two-row layout, and the fan switch needs
    // that layout and a fan.
    const auto with = [&](std::vector<QString> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        const char* name;
        MenuBarLayoutMode layout;
        bool fan;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"two-row with a fan", MenuBarLayoutMode::compactStack, true,
            with({QStringLiteral("菜单栏布局模式"), QStringLiteral("菜单栏显示风扇转速"),
                QStringLiteral("菜单栏显示实时网速")})},
        {"two-row without fans", MenuBarLayoutMode::compactStack, false,
            with({QStringLiteral("菜单栏布局模式"), QStringLiteral("菜单栏显示实时网速")})},
        {"single icon", MenuBarLayoutMode::singleIcon, true, with({QStringLiteral("菜单栏布局模式")})},
        {"per module", MenuBarLayoutMode::modular, true, with({QStringLiteral("菜单栏布局模式")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fan has to be decided when the rig is built, because the readings the menu is made
        // from are sampled in start().
        Rig rig(c.fan);
        rig.settings->setLayoutMode(c.layout);
        rig.start();
        EXPECT_EQ(titles(rig.controller->buildMenu()), c.expected);
    }
}

TEST(StatusBarControllerMenu, SubmenusCheckTheCurrentChoiceAndCarryStoredValues)
{
    Rig rig;
    rig.settings->setLayoutMode(MenuBarLayoutMode::singleIcon);
    rig.settings->setVisualStyle(DashboardVisualStyle::pastelCards);
    rig.start();
    const auto menu = rig.controller->buildMenu();

    const Entry& layouts = menu.at(0);
    EXPECT_EQ(layouts.kind, Entry::Kind::submenu);
    ASSERT_EQ(layouts.submenu.size(), 3u);
    const std::vector<QString> layoutTitles {QStringLiteral("融合双行（推荐 · 刘海屏友好）"),
        QStringLiteral("极简图标（单图标 26pt · 支持组合）"), QStringLiteral("独立模块（自由组合）")};
    EXPECT_EQ(titles(layouts.submenu), layoutTitles);
    // These are the stored names, not the titles: selectLayoutMode() takes the same strings, so a
    // title may be reworded while a stored name may not.
    const std::vector<QString> layoutValues {
        QStringLiteral("compactStack"), QStringLiteral("singleIcon"), QStringLiteral("modular")};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(layouts.submenu[i].representedValue, layoutValues[i]);
        // Compared as optionals, so an unchosen entry has to say that it is unchecked; one with no
        // check state at all would fail. Only index 1, the single icon set above, is checked.
        EXPECT_EQ(layouts.submenu[i].checked, std::optional<bool>(i == 1));
    }

    const Entry& styles = entryTitled(menu, QStringLiteral("面板卡片风格"));
    EXPECT_EQ(titles(styles.submenu),
        (std::vector<QString> {
            QStringLiteral("纯白画布 + 糖果胶囊（推荐）"), QStringLiteral("全糖果柔色卡片")}));
    EXPECT_EQ(styles.submenu[0].representedValue, QStringLiteral("cleanPills"));
    EXPECT_EQ(styles.submenu[0].checked, std::optional<bool>(false));
    EXPECT_EQ(styles.submenu[1].representedValue, QStringLiteral("pastelCards"));
    EXPECT_EQ(styles.submenu[1].checked, std::optional<bool>(true));

    EXPECT_EQ(entryTitled(menu, QStringLiteral("偏好设置…")).key, QStringLiteral(","));
    EXPECT_EQ(entryTitled(menu, QStringLiteral("退出 Mireval")).key, QStringLiteral("q"));
}

TEST(StatusBarControllerMenu, ChoosingEntriesWritesTheSettings)
{
    Rig rig;
    rig.start();
    const auto menu = rig.controller->buildMenu();
    EXPECT_EQ(entryTitled(menu, QStringLiteral("菜单栏显示风扇转速")).checked, std::optional<bool>(true));
    EXPECT_EQ(entryTitled(menu, QStringLiteral("菜单栏显示实时网速")).checked, std::optional<bool>(true));
    entryTitled(menu, QStringLiteral("菜单栏显示风扇转速")).action();
    EXPECT_FALSE(rig.settings->compactShowFan());
    entryTitled(menu, QStringLiteral("菜单栏显示实时网速")).action();
    EXPECT_FALSE(rig.settings->compactShowNetwork());
    // A menu is a snapshot: the entries in `menu` keep the check marks they were built with, so
    // the new state can be seen only in a menu built after the change.
    const auto again = rig.controller->buildMenu();
    EXPECT_EQ(entryTitled(again, QStringLiteral("菜单栏显示风扇转速")).checked, std::optional<bool>(false));
    EXPECT_EQ(entryTitled(again, QStringLiteral("菜单栏显示实时网速")).checked, std::optional<bool>(false));

    // The older menu is used on purpose: its actions still have to work after other settings have
    // changed. Index 1 is the pastel card style, and index 2 of the layout submenu is the
    // per-module layout.
    entryTitled(menu, QStringLiteral("面板卡片风格")).submenu.at(1).action();
    EXPECT_EQ(rig.settings->visualStyle(), DashboardVisualStyle::pastelCards);
    menu.at(0).submenu.at(2).action();
    EXPECT_EQ(rig.settings->layoutMode(), MenuBarLayoutMode::modular);
    Rig::settle();
    EXPECT_EQ(rig.bar.items.size(), rig.settings->enabledModularItems().size());
}

TEST(StatusBarControllerMenu, ValuesOfNoCaseWriteNothing)
{
    Rig rig;
    rig.start();
    const int writes = rig.defaults.writeCount();
    // Stored names are matched exactly: a capital letter or a trailing space makes a value
    // unknown. Each value goes to both setters, and pastelCards without the space would be
    // accepted by selectVisualStyle().
    for (const QString& value : {QString(), QStringLiteral("Modular"), QStringLiteral("pastelCards ")}) {
        rig.controller->selectLayoutMode(value);
        rig.controller->selectVisualStyle(value);
    }
    EXPECT_EQ(rig.defaults.writeCount(), writes);
    rig.controller->selectLayoutMode(QStringLiteral("compactStack"));
    EXPECT_EQ(rig.defaults.writeCount(), writes + 1) << "the current layout chosen again is still stored";
}

TEST(StatusBarControllerMenu, PauseEntryFollowsAndTogglesTheStore)
{
    Rig rig;
    rig.start();
    // One entry does both jobs. Its title tells what a click will do, so it has to be looked up
    // under the other title once the store is paused.
    entryTitled(rig.controller->buildMenu(), QStringLiteral("暂停监控")).action();
    EXPECT_TRUE(rig.store->isPaused());
    const auto paused = rig.controller->buildMenu();
    entryTitled(paused, QStringLiteral("恢复实时监控")).action();
    EXPECT_FALSE(rig.store->isPaused());
}

// A status area whose host opens the menu itself has it before any click, and hears whenever what
// it shows may have changed: a choice, pausing, the HUD, fans coming.
TEST(StatusBarControllerMenu, AHostThatOpensTheMenuItselfHasItAndHearsOfItsChanges)
{
    Rig rig;
    rig.start();
    // Set by the controller as soon as it exists, with no click made in this test; the host can
    // call it whenever it wants the current entries.
    ASSERT_TRUE(rig.bar.menuSource);
    EXPECT_TRUE(Entry::sameLook(rig.bar.menuSource(), rig.controller->buildMenu()));
    const int before = rig.bar.menuChanges;
    // The changes run on one rig, one after the other, and each must be announced exactly once.
    // The layout row chooses the two-row layout that already applies, and this is announced like a
    // real change.
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"pause", [&] { rig.store->setPaused(true); }},
        {"HUD", [&] { rig.store->setHUDVisible(true); }},
        {"card style", [&] { rig.settings->setVisualStyle(DashboardVisualStyle::pastelCards); }},
        {"layout", [&] { rig.settings->setLayoutMode(MenuBarLayoutMode::compactStack); }},
        {"compact network", [&] { rig.settings->setCompactShowNetwork(false); }},
    };
    int expected = before;
    for (const auto& c : changes) {
        c.change();
        Rig::settle();
        EXPECT_EQ(rig.bar.menuChanges, ++expected) << c.what;
    }
    // The fan entry follows the fans only when they come or go, not every reading.
    rig.store->sampleOnce(true);
    rig.queue.runAll();
    EXPECT_EQ(rig.bar.menuChanges, expected);
}

TEST(StatusBarControllerMenu, HudAndPreferencesNeedTheirCallbacks)
{
    Rig rig;
    rig.start();
    auto menu = rig.controller->buildMenu();
    EXPECT_FALSE(entryTitled(menu, QStringLiteral("打开置顶悬浮窗 (HUD)")).enabled);
    EXPECT_FALSE(entryTitled(menu, QStringLiteral("偏好设置…")).enabled);
    // A greyed-out entry still has an action that can be called, and calling it without a callback
    // set must do nothing.
    entryTitled(menu, QStringLiteral("打开置顶悬浮窗 (HUD)")).action();

    int huds = 0;
    int preferences = 0;
    rig.controller->setOnToggleHUD([&] { ++huds; });
    rig.controller->setOnOpenPreferences([&] { ++preferences; });
    // Whether an entry is enabled is decided when the menu is built, so the callbacks set above
    // show only in a new menu.
    menu = rig.controller->buildMenu();
    EXPECT_TRUE(entryTitled(menu, QStringLiteral("打开置顶悬浮窗 (HUD)")).enabled);
    EXPECT_TRUE(entryTitled(menu, QStringLiteral("偏好设置…")).enabled);
    entryTitled(menu, QStringLiteral("打开置顶悬浮窗 (HUD)")).action();
    entryTitled(menu, QStringLiteral("偏好设置…")).action();
    EXPECT_EQ(huds, 1);
    EXPECT_EQ(preferences, 1);

    rig.store->setHUDVisible(true);
    // With the two-row layout and a fan the HUD entry is the fifth: layout, fan, network and card
    // style come before it. It is looked up by position because its title is what changes.
    EXPECT_EQ(titles(rig.controller->buildMenu()).at(4), QStringLiteral("隐藏悬浮窗 (HUD)"));
}

TEST(StatusBarControllerMenu, SystemEntries)
{
    Rig rig;
    rig.start();
    const auto menu = rig.controller->buildMenu();
    entryTitled(menu, QStringLiteral("打开系统活动监视器")).action();
    EXPECT_EQ(rig.systemMonitorOpened, 1);
    // Quit is the last entry of the menu in every layout tested above.
    menu.back().action();
    EXPECT_EQ(rig.quits, 1);
    const StatusMenuEntry& website = entryTitled(menu, QStringLiteral("访问官网 (example.org/Mireval)"));
    EXPECT_TRUE(website.enabled);
    website.action();
    ASSERT_EQ(rig.openedUrls.size(), 1u);
    EXPECT_EQ(rig.openedUrls[0], QUrl(QStringLiteral("https://example.org/Mireval")));
}

// A program that came without its README, in a build that names no host, has no page to open.
TEST(StatusBarControllerMenu, WebPageEntryIsGreyedOutWithoutAPage)
{
    Rig rig;
    // Has to come before start(), which copies the page into the controller's actions. The entry
    // keeps its place and names the file, but there is no address behind it.
    rig.productPage = ProductPage::of(QString(), QStringLiteral("/nonexistent/README.md"));
    rig.start();
    const auto menu = rig.controller->buildMenu();
    const StatusMenuEntry& website = entryTitled(menu, QStringLiteral("访问官网 (README.md)"));
    EXPECT_FALSE(website.enabled);
    // Called in spite of the grey entry, since a host might still pass such a click on; no address
    // may reach openUrl.
    website.action();
    EXPECT_TRUE(rig.openedUrls.empty());
}

TEST(StatusBarControllerMenu, SystemMonitorEntryIsGreyedOutWhileNoneIsInstalled)
{
    Rig rig;
    rig.systemMonitorInstalled = false;
    rig.start();
    const QString title = QStringLiteral("打开系统活动监视器");
    EXPECT_FALSE(entryTitled(rig.controller->buildMenu(), title).enabled);
    rig.systemMonitorInstalled = true;
    EXPECT_TRUE(entryTitled(rig.controller->buildMenu(), title).enabled) << "asked again for each menu";
    rig.systemMonitorInstalled = false;
    EXPECT_FALSE(entryTitled(rig.controller->buildMenu(), title).enabled);
}

TEST(StatusBarControllerMenu, TheDesktopHasASystemMonitorWhenOneIsOnTheSearchPath)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray path = qgetenv("PATH");
    // The empty directory becomes the whole search path, so a system monitor installed on the
    // machine that runs the tests cannot be found.
    qputenv("PATH", QFile::encodeName(bin.path()));
    const auto hasSystemMonitor
        = StatusBarController::SystemActions::desktop(ProductPage {}).hasSystemMonitor;
    // Both answers are kept and checked only after PATH is back. A failing ASSERT leaves the test
    // at once, and the tests after it in this process would run with the changed path.
    const bool before = hasSystemMonitor();
    QFile monitor(bin.filePath(QStringLiteral("xfce4-taskmanager")));
    // An empty file will do, since it is only looked for and not started. It needs the permission
    // to be executed, though, or it would not count as a program.
    const bool placed = monitor.open(QIODevice::WriteOnly)
        && monitor.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool after = hasSystemMonitor();
    qputenv("PATH", path);
    ASSERT_TRUE(placed);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
}

// A menu may still be open when the controller goes, so its actions must notice that the
// controller is gone instead of reaching into it. The store outlives the controller in the rig,
// which is why its paused state can still be read afterwards.
TEST(StatusBarControllerMenu, EntriesOfAMenuThatOutlivesTheControllerDoNothing)
{
    Rig rig;
    rig.start();
    const auto menu = rig.controller->buildMenu();
    rig.controller.reset();
    menu.back().action();
    entryTitled(menu, QStringLiteral("暂停监控")).action();
    EXPECT_EQ(rig.quits, 0);
    EXPECT_FALSE(rig.store->isPaused());
}

TEST(StatusBarControllerMenu, SystemMonitorIsTheFirstCandidateFound)
{
    QTemporaryDir first;
    QTemporaryDir second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    const auto place = [](const QTemporaryDir& dir, const QString& name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    };
    EXPECT_EQ(StatusBarController::systemMonitorProgram({}, {first.path()}), std::nullopt);
    place(first, QStringLiteral("mate-system-monitor"));
    place(second, QStringLiteral("ksysguard"));
    // The order of the candidates outranks the order of the directories: ksysguard wins from the
    // second directory although mate-system-monitor lies in the first.
    EXPECT_EQ(StatusBarController::systemMonitorProgram({}, {first.path(), second.path()}),
        second.filePath(QStringLiteral("ksysguard")));
    // A file that cannot be run does not count.
    QFile plain(second.filePath(QStringLiteral("gnome-system-monitor")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // If it could be run, gnome-system-monitor would be chosen before ksysguard, as the row with
    // no desktop in the next test shows. So this fails if the permission is not looked at.
    EXPECT_EQ(StatusBarController::systemMonitorProgram({}, {second.path()}),
        second.filePath(QStringLiteral("ksysguard")));
}

// The monitor of the desktop the session names comes first where it is installed; LXQt's and
// LXDE's count too.
TEST(StatusBarControllerMenu, SystemMonitorOfTheCurrentDesktopIsPreferred)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"gnome-system-monitor", "ksysguard", "xfce4-taskmanager", "qps", "lxtask"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // The desktop is a colon-separated list whose letter case does not matter. Its names are tried
    // from left to right, so LXDE:LXQt gives lxtask although qps is there too, and ubuntu, which
    // has no monitor of its own, is passed over for GNOME. If no name leads to an installed
    // program, the general order decides, and gnome-system-monitor comes first in it.
    const struct {
        const char* desktop;
        const char* chosen;
    } cases[] = {
        {"LXQt", "qps"}, {"LXDE", "lxtask"}, {"lxqt", "qps"}, {"XFCE", "xfce4-taskmanager"},
        {"KDE", "ksysguard"}, {"ubuntu:GNOME", "gnome-system-monitor"},
        {"X-Cinnamon", "gnome-system-monitor"}, {"", "gnome-system-monitor"}, {"LXDE:LXQt", "lxtask"},
        {"MATE", "gnome-system-monitor"}, // its own is not installed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusBarController::systemMonitorProgram(QString::fromLatin1(c.desktop), {dir.path()}),
            dir.filePath(QString::fromLatin1(c.chosen)))
            << c.desktop;
    }
    // Only where nothing else is installed, on any desktop.
    QTemporaryDir lone;
    ASSERT_TRUE(lone.isValid());
    QFile qps(lone.filePath(QStringLiteral("qps")));
    ASSERT_TRUE(qps.open(QIODevice::WriteOnly));
    qps.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // GNOME does not name qps, so it can be found only as a late candidate of the general order.
    EXPECT_EQ(StatusBarController::systemMonitorProgram(QStringLiteral("GNOME"), {lone.path()}),
        lone.filePath(QStringLiteral("qps")));
}

// ---------------------------------------------------------------------------------------------
// The tool tip

TEST(StatusBarControllerToolTip, Summary)
{
    constexpr uint64_t GiB = 1ULL << 30;
    // Only the speed differs between the fans of the table; the limits are the same for all, and
    // the summary shows neither them nor the name.
    const auto fan = [](double rpm) {
        return FanReading {
            .id = 0, .name = QStringLiteral("Fan"), .currentRPM = rpm, .minRPM = 1000, .maxRPM = 5000};
    };
    // `celsius` is always in degrees Celsius, whatever `unit` says: the summary converts, so 50 is
    // shown as 122°F. Without a value the thermal state is named in its place.
    struct Case {
        const char* name;
        double cpu;
        uint64_t used, total;
        MemoryPressureLevel pressure;
        std::optional<double> celsius;
        ThermalHealthState state;
        std::vector<FanReading> fans;
        TemperatureUnit unit;
        const char* expected;
    };
    // Halves go to the even neighbour: 6 of 16 GiB is 37.5% and shown as 38, 1 of 8 GiB is 12.5%
    // and shown as 12, and a CPU usage of 0.5 gives 0 while 1.5 gives 2. Of several fans the
    // fastest is shown. No fans leave the part out, whereas a fan that stands still is shown with
    // 0 RPM, as is a negative speed. A memory total of 0 gives 0% instead of a division by zero.
    const Case cases[] = {
        {"everything", 37.4, 6 * GiB, 16 * GiB, MemoryPressureLevel::normal, 58.3,
            ThermalHealthState::nominal, {fan(2450.4)}, TemperatureUnit::celsius,
            "Mireval · CPU 37% · 内存 38% (正常) · 温度 58°C · 风扇 2450 RPM"},
        {"fahrenheit, two fans", 100, 16 * GiB, 16 * GiB, MemoryPressureLevel::critical, 50,
            ThermalHealthState::nominal, {fan(1200), fan(3100)}, TemperatureUnit::fahrenheit,
            "Mireval · CPU 100% · 内存 100% (严重) · 温度 122°F · 风扇 3100 RPM"},
        {"no temperature, no fans", 0.5, 1 * GiB, 8 * GiB, MemoryPressureLevel::warning, std::nullopt,
            ThermalHealthState::serious, {}, TemperatureUnit::celsius,
            "Mireval · CPU 0% · 内存 12% (偏高) · 热状态 高温降频风险"},
        {"fair state", 1.5, 0, 8 * GiB, MemoryPressureLevel::normal, std::nullopt, ThermalHealthState::fair,
            {}, TemperatureUnit::celsius, "Mireval · CPU 2% · 内存 0% (正常) · 热状态 偏热"},
        {"critical state", 0, 0, 8 * GiB, MemoryPressureLevel::normal, std::nullopt,
            ThermalHealthState::critical, {}, TemperatureUnit::celsius,
            "Mireval · CPU 0% · 内存 0% (正常) · 热状态 严重过热"},
        {"nominal state", 0, 0, 8 * GiB, MemoryPressureLevel::normal, std::nullopt,
            ThermalHealthState::nominal, {}, TemperatureUnit::celsius,
            "Mireval · CPU 0% · 内存 0% (正常) · 热状态 正常"},
        {"memory total 0", 12, 5 * GiB, 0, MemoryPressureLevel::normal, 40, ThermalHealthState::nominal, {},
            TemperatureUnit::celsius, "Mireval · CPU 12% · 内存 0% (正常) · 温度 40°C"},
        {"negative fan speed", 12, 0, 8 * GiB, MemoryPressureLevel::normal, 40, ThermalHealthState::nominal,
            {fan(-300)}, TemperatureUnit::celsius,
            "Mireval · CPU 12% · 内存 0% (正常) · 温度 40°C · 风扇 0 RPM"},
        {"fan not turning", 12, 0, 8 * GiB, MemoryPressureLevel::normal, 40, ThermalHealthState::nominal,
            {fan(0)}, TemperatureUnit::celsius,
            "Mireval · CPU 12% · 内存 0% (正常) · 温度 40°C · 风扇 0 RPM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // tooltipSummary() is static and takes all it needs as arguments, so neither a rig nor a
        // sample is needed, and values that a machine would hardly report can be passed in
        // directly.
        CPUMetrics cpu;
        cpu.totalUsage = c.cpu;
        MemoryMetrics memory;
        memory.usedBytes = c.used;
        memory.totalBytes = c.total;
        memory.pressureLevel = c.pressure;
        ThermalMetrics thermal;
        thermal.primaryCelsius = c.celsius;
        thermal.thermalState = c.state;
        thermal.fans = c.fans;
        EXPECT_EQ(
            StatusBarController::tooltipSummary(cpu, memory, thermal, c.unit), QString::fromUtf8(c.expected));
    }
}

} // namespace
