#include "views/statusarea/NotifierStatusItem.h"

#include "menubar/MenuBarReadings.h"
#include "menubar/StatusItemRenderer.h"
#include "models/AppSettings.h"
#include "platform/DesktopColorScheme.h"
#include "views/statusarea/TrayStatusBar.h"

#include "FakeDesktopPanels.h"
#include "FakeEmbeddingTray.h"
#include "FakeKeyValueStore.h"
#include "FakeStatusNotifierTray.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

class FixedColorScheme final : public DesktopColorScheme {
public:
    Preference preference() const override { return value; }
    Preference value = Preference::none;
};

QImage filled(QColor colour, QSize size = {120, 26})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The panels are judged by their pixels; panels that disagree tell nothing.
TEST(NotifierPanel, DarkOrLightFromTheDocksThatAgree)
{
    const QImage dark = filled(QColor(30, 30, 32));
    const QImage light = filled(QColor(242, 242, 242));
    const struct {
        std::vector<QImage> docks;
        std::optional<bool> dark;
    } cases[] = {
        {{dark}, true},
        {{light}, false},
        {{light, light}, false},
        {{light, dark}, std::nullopt},
        {{}, std::nullopt},
        {{QImage(), light}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(NotifierStatusItem::isDarkPanel(cases[i].docks), cases[i].dark) << i;
}

// Relative luminance of an sRGB colour, as contrast ratios are reckoned.
double luminance(QRgb rgb)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

// Where neither the panel nor the desktop tells light from dark, the light ink is given a dark
// backing: the number inside the ring reads against what lies around its strokes on a white, a
// black and a mid-blue panel alike, at every size hosts show.
TEST(NotifierOutline, TheNumberReadsOnWhiteBlackAndBlue)
{
    FakeKeyValueStore store;
    AppSettings settings {store};
    settings.setSingleIconBadgeMode(SingleIconBadgeMode::none);
    MenuBarReadings readings;
    readings.cpu.totalUsage = 88;
    for (const int side : {16, 22, 32}) {
        const qreal ratio = TrayIcon::fittingRatio(side, StatusItemRenderer::imageHeight, 1);
        // Light ink, as for a dark panel: the ink a host's unknown panel gets.
        const QImage drawn = StatusItemRenderer::renderSingleIcon(readings, settings, true, ratio).image;
        const QImage ink
            = TrayIcon::fittedSquare(drawn, side, 1).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage shown = TrayIcon::fittedSquare(NotifierStatusItem::outlined(drawn), side, 1).toImage();
        for (const QColor panel : {QColor(Qt::white), QColor(Qt::black), QColor(0x34, 0x65, 0xa4)}) {
            SCOPED_TRACE(std::to_string(side) + " px on " + panel.name().toStdString());
            QImage onPanel(shown.size(), QImage::Format_RGB32);
            onPanel.fill(panel);
            QPainter(&onPanel).drawImage(0, 0, shown);
            // The number: the middle of the ring's hole, its strokes where the drawn ink is solid.
            const QRect number(side * 3 / 10, side * 3 / 10, side * 4 / 10, side * 4 / 10);
            // Its strokes: the ink's most covered pixels there (thin strokes at 16 px are never solid).
            int most = 0;
            for (int y = number.top(); y <= number.bottom(); ++y)
                for (int x = number.left(); x <= number.right(); ++x)
                    most = std::max(most, qAlpha(ink.pixel(x, y)));
            double strokes = 0;
            double around = 0;
            int strokeCount = 0;
            int aroundCount = 0;
            for (int y = number.top(); y <= number.bottom(); ++y) {
                for (int x = number.left(); x <= number.right(); ++x) {
                    const double l = luminance(onPanel.pixel(x, y));
                    if (qAlpha(ink.pixel(x, y)) >= most * 3 / 4) {
                        strokes += l;
                        ++strokeCount;
                    } else if (qAlpha(ink.pixel(x, y)) < 40) {
                        around += l;
                        ++aroundCount;
                    }
                }
            }
            ASSERT_GT(most, 128);
            ASSERT_GT(strokeCount, 0);
            ASSERT_GT(aroundCount, 0);
            const double light = std::max(strokes / strokeCount, around / aroundCount);
            const double dark = std::min(strokes / strokeCount, around / aroundCount);
            EXPECT_GE((light + 0.05) / (dark + 0.05), 4.5)
                << "strokes " << strokes / strokeCount << ", around " << around / aroundCount;
        }
    }
}

QImage filledSquare(int side, qreal screenRatio, QColor colour)
{
    QImage square(QSize(side, side) * screenRatio, QImage::Format_ARGB32_Premultiplied);
    square.fill(colour);
    square.setDevicePixelRatio(side / 22.0 * screenRatio);
    return square;
}

// The icon is published at every size hosts ask for, each image drawn for its own square, copied
// as drawn (not scaled from another) in the protocol's byte order.
TEST(NotifierIcon, PublishedAtEverySizeHostsAskFor)
{
    const struct {
        qreal screenRatio;
        std::vector<int> sides;
    } cases[] = {{1, {16, 22, 24, 32}}, {2, {32, 44, 48, 64}}};
    for (const auto& c : cases) {
        StatusItemImage image;
        image.widthPt = 22;
        image.image = filledSquare(NotifierStatusItem::iconSides[0], c.screenRatio, QColor(0x12, 0x34, 0x56));
        for (std::size_t i = 1; i < NotifierStatusItem::iconSides.size(); ++i)
            image.alternatives.push_back(
                filledSquare(NotifierStatusItem::iconSides[i], c.screenRatio, QColor(0x12, 0x34, 0x56)));
        std::vector<int> sides;
        for (const StatusNotifierItem::Pixmap& pixmap :
            NotifierStatusItem::iconOf(image, c.screenRatio, false)) {
            EXPECT_EQ(pixmap.width, pixmap.height);
            ASSERT_EQ(pixmap.argb.size(), pixmap.width * pixmap.height * 4);
            sides.push_back(pixmap.width);
            // Alpha, red, green, blue in that order, to the last pixel.
            for (const qsizetype at : {qsizetype(0), pixmap.argb.size() - 4})
                EXPECT_EQ(pixmap.argb.mid(at, 4), QByteArray::fromHex("ff123456")) << pixmap.width;
        }
        std::sort(sides.begin(), sides.end());
        EXPECT_EQ(sides, c.sides) << c.screenRatio;
    }
}

// Hosts take straight (not premultiplied) alpha: a half-covered pixel of the drawn image keeps
// its colour, whether the image was drawn premultiplied or not, and whether it is copied as drawn
// or scaled into its square.
TEST(NotifierIcon, PartlyCoveredPixelsKeepTheirColour)
{
    const QColor ink(0x20, 0x40, 0x60, 0x80);
    const struct {
        QImage::Format format;
        int drawnSide;
    } cases[] = {
        {QImage::Format_ARGB32_Premultiplied, 22}, {QImage::Format_ARGB32, 22}, {QImage::Format_ARGB32, 44}};
    for (const auto& c : cases) {
        QImage drawn(c.drawnSide, c.drawnSide, c.format);
        drawn.fill(ink);
        drawn.setDevicePixelRatio(c.drawnSide / 22.0);
        StatusItemImage image;
        image.widthPt = 22;
        image.image = drawn;
        const std::vector<StatusNotifierItem::Pixmap> sizes = NotifierStatusItem::iconOf(image, 1, false);
        ASSERT_FALSE(sizes.empty());
        const QByteArray& argb = sizes.front().argb;
        const qsizetype middle = (qsizetype(sizes.front().width) * sizes.front().height / 2 + 11) * 4;
        const int expected[] = {ink.alpha(), ink.red(), ink.green(), ink.blue()};
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(quint8(argb[middle + channel]), expected[channel], 2)
                << c.format << " " << c.drawnSide << " channel " << channel;
    }
}

class FixedSchemeItem : public ::testing::Test {
protected:
    NotifierStatusItem& make(NotifierStatusItem::MenuSource source = {})
    {
        auto published = std::make_unique<FakeStatusNotifierItem>();
        fake = published.get();
        item = std::make_unique<NotifierStatusItem>(
            std::move(published), QStringLiteral("Mireval.Primary"), scheme, panels, tray, std::move(source));
        return *item;
    }

    FixedColorScheme scheme;
    FakeDesktopPanels panels;
    FakeStatusNotifierTray tray;
    FakeStatusNotifierItem* fake = nullptr;
    std::unique_ptr<NotifierStatusItem> item;
};

// The item asks for its image at the ratio of each size, so that each fills its square.
TEST_F(FixedSchemeItem, AsksForTheImageAtEachSizesRatio)
{
    NotifierStatusItem& ring = make();
    StatusItemImage image;
    image.widthPt = 26;
    ring.setImage(image);
    EXPECT_DOUBLE_EQ(ring.devicePixelRatio(), 22.0 / 26);
    EXPECT_EQ(ring.alternativePixelRatios(), (std::vector<qreal> {16.0 / 26, 24.0 / 26, 32.0 / 26}));
}

// A host that shows the largest image scaled to its icon height (waybar) is given one image, drawn
// for its smallest icons at the screen's ratio and as wide as drawn: any larger one would be the
// one shown, scaled down until it no longer reads. A host of the other kind taking the watcher has
// the item drawn again for it.
TEST_F(FixedSchemeItem, AHostThatScalesTheLargestImageGetsOnlyTheSmallest)
{
    tray.scalesLargest = true;
    NotifierStatusItem& rates = make();
    int redraws = 0;
    QObject::connect(&rates, &StatusItem::appearanceChanged, [&] { ++redraws; });
    StatusItemImage image;
    image.widthPt = 40;
    rates.setImage(image);
    EXPECT_DOUBLE_EQ(rates.devicePixelRatio(), 16.0 / 22);
    EXPECT_TRUE(rates.alternativePixelRatios().empty());
    for (const qreal screenRatio : {1.0, 2.0}) {
        image.image = QImage(QSize(29, 16) * screenRatio, QImage::Format_ARGB32_Premultiplied);
        image.image.fill(QColor(0x12, 0x34, 0x56));
        image.image.setDevicePixelRatio(16.0 / 22 * screenRatio);
        image.alternatives = {filledSquare(16, screenRatio, Qt::red)};
        const auto published = NotifierStatusItem::iconOf(image, screenRatio, false, true);
        ASSERT_EQ(published.size(), 1u);
        EXPECT_EQ(published[0].width, 29 * screenRatio);
        EXPECT_EQ(published[0].height, 16 * screenRatio);
        EXPECT_EQ(published[0].argb.mid(0, 4), QByteArray::fromHex("ff123456"));
    }
    tray.scalesLargest = false;
    emit tray.changed();
    EXPECT_EQ(redraws, 1);
    EXPECT_DOUBLE_EQ(rates.devicePixelRatio(), 22.0 / 40);
    EXPECT_EQ(rates.alternativePixelRatios().size(), 3u);
    emit tray.changed();
    EXPECT_EQ(redraws, 1);
}

// A sample that changes nothing on screen is not published again; one that does is.
TEST_F(FixedSchemeItem, PublishesOnlyChangedImages)
{
    NotifierStatusItem& ring = make();
    StatusItemImage image;
    image.widthPt = 22;
    image.image = filledSquare(22, 1, Qt::white);
    ring.setImage(image);
    const int published = fake->iconsSet;
    ring.setImage(image);
    EXPECT_EQ(fake->iconsSet, published);
    image.image = filledSquare(22, 1, Qt::red);
    ring.setImage(image);
    EXPECT_EQ(fake->iconsSet, published + 1);
}

// A click on the icon is the item's click, the host's request for the menu its right click.
TEST_F(FixedSchemeItem, HostRequestsAreTheItemsClicks)
{
    NotifierStatusItem& ring = make();
    std::vector<StatusItemClick> clicks;
    QObject::connect(&ring, &StatusItem::clicked, [&](StatusItemClick click) { clicks.push_back(click); });
    emit fake->activated(QPoint(10, 10));
    emit fake->contextMenuRequested(QPoint(10, 10));
    emit fake->secondaryActivated(QPoint(10, 10));
    EXPECT_EQ(clicks, (std::vector<StatusItemClick> {StatusItemClick::left, StatusItemClick::right}));
}

// Where the host draws the icon is told by the click: the pointer, where it is on a panel window;
// the host's point where no panel window is under the pointer (a Wayland panel beside XWayland,
// which leaves the pointer where the display last saw it); the pointer where the host gives none.
TEST_F(FixedSchemeItem, TheClickIsWhereThePanelOrElseTheHostSaysItWas)
{
    const struct {
        std::vector<QRect> docks;
        QPoint host;
        QRect expected;
    } cases[] = {
        {{QRect(0, 0, 800, 24)}, QPoint(300, 10), QRect(488, 0, 24, 24)},
        {{}, QPoint(300, 10), QRect(299, 9, 2, 2)},
        {{QRect(0, 560, 800, 40)}, QPoint(300, 10), QRect(299, 9, 2, 2)},
        {{}, QPoint(), QRect(499, 11, 2, 2)},
    };
    NotifierStatusItem& ring = make();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        panels.docks = cases[i].docks;
        QCursor::setPos(500, 12);
        ASSERT_EQ(QCursor::pos(), QPoint(500, 12));
        emit fake->activated(cases[i].host);
        EXPECT_EQ(ring.screenRect(), cases[i].expected) << i;
    }
}

std::vector<std::string> labels(const std::vector<StatusNotifierItem::MenuEntry>& menu)
{
    std::vector<std::string> result;
    for (const auto& entry : menu)
        result.push_back(
            entry.kind == StatusNotifierItem::MenuEntry::Kind::separator ? "---" : entry.label.toStdString());
    return result;
}

// The status menu is the icon's own menu, for the host to show: entries, check marks, greyed
// entries and submenus as given, each choice acting as in the program's own menu, and brought up
// to date when the host is about to show it.
TEST_F(FixedSchemeItem, TheStatusMenuIsTheIconsMenu)
{
    std::vector<std::string> chosen;
    bool paused = false;
    const auto source = [&] {
        StatusMenuEntry single
            = StatusMenuEntry::item(QStringLiteral("极简图标"), [&] { chosen.push_back("single"); });
        single.checked = true;
        StatusMenuEntry modular
            = StatusMenuEntry::item(QStringLiteral("独立模块"), [&] { chosen.push_back("modular"); });
        modular.checked = false;
        StatusMenuEntry monitor = StatusMenuEntry::item(
            QStringLiteral("打开系统活动监视器"), [&] { chosen.push_back("monitor"); });
        monitor.enabled = false;
        return std::vector<StatusMenuEntry> {
            StatusMenuEntry::submenuOf(QStringLiteral("菜单栏布局模式"), {single, modular}),
            StatusMenuEntry::item(paused ? QStringLiteral("恢复实时监控") : QStringLiteral("暂停监控"),
                [&] { paused = !paused; }),
            StatusMenuEntry::separator(), monitor};
    };
    make(source);
    const auto& menu = fake->menu;
    EXPECT_EQ(
        labels(menu), (std::vector<std::string> {"菜单栏布局模式", "暂停监控", "---", "打开系统活动监视器"}));
    EXPECT_FALSE(menu[3].enabled);
    ASSERT_EQ(menu[0].kind, StatusNotifierItem::MenuEntry::Kind::submenu);
    EXPECT_EQ(labels(menu[0].children), (std::vector<std::string> {"极简图标", "独立模块"}));
    EXPECT_EQ(menu[0].children[0].checked, std::optional<bool>(true));
    EXPECT_EQ(menu[0].children[1].checked, std::optional<bool>(false));

    // Chosen in the host's menu: the same action as in the program's own; a greyed entry, a
    // submenu or a place that is not in the menu does nothing.
    emit fake->menuEntryChosen({0, 1});
    emit fake->menuEntryChosen({3});
    emit fake->menuEntryChosen({0});
    emit fake->menuEntryChosen({0, 7});
    emit fake->menuEntryChosen({-1});
    EXPECT_EQ(chosen, std::vector<std::string> {"modular"});
    emit fake->menuEntryChosen({1});
    ASSERT_TRUE(paused);
    // The host is about to show it: the pause entry says what it does now.
    emit fake->menuAboutToShow();
    EXPECT_EQ(fake->menu[1].label, QStringLiteral("恢复实时监控"));
}

bool waitFor(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A tray of three icons for a status-notifier host.
class NotifierTray : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bar.isStatusNotifier());
        for (const char* name : {"Mireval.Mod.cpu", "Mireval.Mod.memory", "Mireval.Mod.thermal"})
            bar.insertItem(QLatin1String(name), 99);
    }

    FixedColorScheme scheme;
    FakeDesktopPanels panels;
    FakeStatusNotifierTray notifier;
    FakeEmbeddingTray embedding;
    TrayStatusBar bar {scheme, notifier, embedding, panels};
};

// Every icon has an id and a title of its own that sort in list order, and the icons join a host
// in the order it needs to show them in list order.
TEST_F(NotifierTray, IconsSortAndJoinInListOrder)
{
    ASSERT_EQ(notifier.made.size(), 3u);
    const auto allShown = [&](bool shown) {
        return std::all_of(
            notifier.made.begin(), notifier.made.end(), [&](const auto& i) { return i->shown == shown; });
    };
    ASSERT_TRUE(waitFor([&] { return allShown(true); }));
    std::vector<QString> ids;
    std::vector<QString> titles;
    for (const auto& made : notifier.made) {
        ids.push_back(made->id);
        titles.push_back(made->title);
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end()));
    EXPECT_EQ(std::set<QString>(ids.begin(), ids.end()).size(), 3u);
    EXPECT_EQ(ids.front(), QStringLiteral("mireval-01-mod-cpu"));

    // The first icon joined first, for a host that adds new icons at the end.
    EXPECT_LT(notifier.made[0]->shownAt, notifier.made[2]->shownAt);

    // Another host, that puts the newest icon first: they join it again, last to first.
    const int before = notifier.made[2]->shownAt;
    notifier.newestLeftmost = true;
    notifier.set(true, true);
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(notifier.made.begin(), notifier.made.end(),
            [&](const auto& i) { return i->shown && i->shownAt > before; });
    }));
    EXPECT_GT(notifier.made[0]->shownAt, notifier.made[2]->shownAt);
}

// A host that lost an icon and was given it again keeps it after the others: unless it joined
// last, every icon joins again in order, a few times at most for one host.
TEST_F(NotifierTray, AnIconOfferedAgainOutOfTurnBringsTheOthersBackInOrder)
{
    const auto& made = notifier.made;
    const auto shownSince = [&](int since) {
        return std::all_of(
            made.begin(), made.end(), [&](const auto& i) { return i->shown && i->shownAt > since; });
    };
    ASSERT_TRUE(waitFor([&] { return shownSince(0); }));
    const auto inOrder
        = [&] { return made[0]->shownAt < made[1]->shownAt && made[1]->shownAt < made[2]->shownAt; };
    ASSERT_TRUE(inOrder());

    // The last to join, offered again, is still last: nothing moves.
    int before = made[2]->shownAt;
    emit made[2]->offeredAgain();
    QCoreApplication::processEvents();
    EXPECT_EQ(made[2]->shownAt, before);
    EXPECT_EQ(made[0]->shownAt, before - 2);

    for (std::size_t lost : {0u, 1u, 0u}) {
        before = made[2]->shownAt;
        emit made[lost]->offeredAgain();
        ASSERT_TRUE(waitFor([&] { return shownSince(before); })) << lost;
        EXPECT_TRUE(inOrder()) << lost;
    }

    // A host that keeps losing icons is not chased without end.
    before = made[2]->shownAt;
    emit made[0]->offeredAgain();
    QCoreApplication::processEvents();
    EXPECT_TRUE(std::all_of(
        made.begin(), made.end(), [&](const auto& i) { return i->shown && i->shownAt <= before; }));
}

} // namespace
