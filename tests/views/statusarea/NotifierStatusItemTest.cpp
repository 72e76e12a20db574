#include "views/statusarea/NotifierStatusItem.h"

#include "platform/DesktopColorScheme.h"
#include "views/statusarea/TrayStatusBar.h"

#include "FakeDesktopPanels.h"
#include "FakeEmbeddingTray.h"
#include "FakeStatusNotifierTray.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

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

// Light ink on an unknown panel gets a dark rim one pixel wide; the ink itself and the pixels
// away from it stay as they were.
TEST(NotifierOutline, ADarkRimAroundTheInk)
{
    QImage ink(9, 9, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    ink.setPixelColor(4, 4, Qt::white);
    ink.setDevicePixelRatio(2);
    const QImage outlined = NotifierStatusItem::outlined(ink);
    ASSERT_EQ(outlined.size(), ink.size());
    EXPECT_EQ(outlined.devicePixelRatio(), 2);
    EXPECT_EQ(outlined.pixelColor(4, 4), QColor(Qt::white));
    for (const QPoint around : {QPoint(3, 3), QPoint(5, 4), QPoint(4, 5)}) {
        const QColor rim = outlined.pixelColor(around);
        EXPECT_GT(rim.alpha(), 200) << around.x() << ',' << around.y();
        EXPECT_LT(rim.lightness(), 20);
    }
    EXPECT_EQ(outlined.pixelColor(2, 4).alpha(), 0);
    EXPECT_EQ(outlined.pixelColor(0, 0).alpha(), 0);
}

// The icon is published at every size hosts ask for, each image drawn for its own square.
TEST(NotifierIcon, PublishedAtEverySizeHostsAskFor)
{
    const struct {
        qreal screenRatio;
        std::vector<int> sides;
    } cases[] = {{1, {16, 22, 24, 32}}, {2, {32, 44, 48, 64}}};
    for (const auto& c : cases) {
        StatusItemImage image;
        image.widthPt = 22;
        const auto drawn = [&](int side) {
            QImage square(QSize(side, side) * c.screenRatio, QImage::Format_ARGB32_Premultiplied);
            square.fill(Qt::white);
            square.setDevicePixelRatio(side / 22.0 * c.screenRatio);
            return square;
        };
        image.image = drawn(NotifierStatusItem::iconSides[0]);
        for (std::size_t i = 1; i < NotifierStatusItem::iconSides.size(); ++i)
            image.alternatives.push_back(drawn(NotifierStatusItem::iconSides[i]));
        const QIcon icon = NotifierStatusItem::iconOf(image, c.screenRatio, false);
        std::vector<int> sides;
        for (const QSize size : icon.availableSizes()) {
            EXPECT_EQ(size.width(), size.height());
            sides.push_back(size.width());
        }
        std::sort(sides.begin(), sides.end());
        EXPECT_EQ(sides, c.sides) << c.screenRatio;
        // Each copied as drawn, not scaled from another: filled to its edges.
        for (const QSize size : icon.availableSizes()) {
            const QImage published = icon.pixmap(size).toImage();
            EXPECT_EQ(published.pixelColor(0, 0), QColor(Qt::white)) << size.width();
            EXPECT_EQ(published.pixelColor(size.width() - 1, size.height() - 1), QColor(Qt::white));
        }
    }
}

// The item asks for its image at the ratio of each size, so that each fills its square.
TEST(NotifierIcon, AsksForTheImageAtEachSizesRatio)
{
    FixedColorScheme scheme;
    FakeDesktopPanels panels;
    NotifierStatusItem item(QStringLiteral("Mireval.Primary"), scheme, panels, {});
    StatusItemImage ring;
    ring.widthPt = 26;
    item.setImage(ring);
    EXPECT_DOUBLE_EQ(item.devicePixelRatio(), 22.0 / 26);
    EXPECT_EQ(item.alternativePixelRatios(), (std::vector<qreal> {16.0 / 26, 24.0 / 26, 32.0 / 26}));
}

std::vector<std::string> titles(const QMenu& menu)
{
    std::vector<std::string> result;
    for (const QAction* action : menu.actions())
        result.push_back(action->isSeparator() ? "---" : action->text().toStdString());
    return result;
}

// The status menu is the icon's own menu, for the host to show: entries, check marks, greyed
// entries and submenus as given, each choice acting as in the program's own menu, and brought up
// to date when it changes or is about to be shown.
TEST(NotifierMenu, TheStatusMenuIsTheIconsMenu)
{
    FixedColorScheme scheme;
    FakeDesktopPanels panels;
    std::vector<std::string> chosen;
    bool paused = false;
    const auto source = [&] {
        StatusMenuEntry single
            = StatusMenuEntry::item(QStringLiteral("极简图标"), [&] { chosen.push_back("single"); });
        single.checked = true;
        StatusMenuEntry modular
            = StatusMenuEntry::item(QStringLiteral("独立模块"), [&] { chosen.push_back("modular"); });
        modular.checked = false;
        StatusMenuEntry monitor = StatusMenuEntry::item(QStringLiteral("打开系统活动监视器"), [] {});
        monitor.enabled = false;
        return std::vector<StatusMenuEntry> {
            StatusMenuEntry::submenuOf(QStringLiteral("菜单栏布局模式"), {single, modular}),
            StatusMenuEntry::item(paused ? QStringLiteral("恢复实时监控") : QStringLiteral("暂停监控"),
                [&] { paused = !paused; }),
            StatusMenuEntry::separator(), monitor};
    };
    NotifierStatusItem item(QStringLiteral("Mireval.Primary"), scheme, panels, source);
    QMenu& menu = item.menu();
    EXPECT_EQ(
        titles(menu), (std::vector<std::string> {"菜单栏布局模式", "暂停监控", "---", "打开系统活动监视器"}));
    EXPECT_FALSE(menu.actions()[3]->isEnabled());
    QMenu* layouts = menu.actions()[0]->menu();
    ASSERT_NE(layouts, nullptr);
    EXPECT_EQ(titles(*layouts), (std::vector<std::string> {"极简图标", "独立模块"}));
    EXPECT_TRUE(layouts->actions()[0]->isCheckable());
    EXPECT_TRUE(layouts->actions()[0]->isChecked());
    EXPECT_FALSE(layouts->actions()[1]->isChecked());

    // Chosen in the host's menu: the same action as in the program's own.
    layouts->actions()[1]->trigger();
    EXPECT_EQ(chosen, std::vector<std::string> {"modular"});
    menu.actions()[1]->trigger();
    ASSERT_TRUE(paused);
    // The host is about to show it: the pause entry says what it does now.
    emit menu.aboutToShow();
    EXPECT_EQ(menu.actions()[1]->text(), QStringLiteral("恢复实时监控"));
    // Entries that look the same are left as they are.
    QAction* kept = menu.actions()[1];
    item.setMenu(source());
    EXPECT_EQ(menu.actions()[1], kept);
}

// Under a status-notifier host the tray is there while a host is registered with the watcher.
TEST(NotifierTray, AvailableWhileAHostIsRegistered)
{
    FixedColorScheme scheme;
    FakeDesktopPanels panels;
    FakeStatusNotifierTray notifier;
    FakeEmbeddingTray embedding;
    TrayStatusBar bar(scheme, notifier, embedding, panels);
    ASSERT_TRUE(bar.isStatusNotifier());
    EXPECT_TRUE(bar.isAvailable());
    notifier.set(true, false);
    EXPECT_FALSE(bar.isAvailable());
    notifier.set(false, false);
    EXPECT_FALSE(bar.isAvailable());
    notifier.set(true, true);
    EXPECT_TRUE(bar.isAvailable());
}

} // namespace
