#include "views/statusarea/StatusMenuPopup.h"

#include "views/theme/AppearanceResolver.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// A menu shaped like the status menu: a submenu, entries with and without keys.
std::vector<StatusMenuEntry> entries(std::vector<std::string>& chosen)
{
    const auto choose = [&chosen](std::string what) { return [&chosen, what] { chosen.push_back(what); }; };
    StatusMenuEntry preferences = StatusMenuEntry::item(QStringLiteral("偏好设置…"), choose("preferences"));
    preferences.key = QStringLiteral(",");
    StatusMenuEntry quit = StatusMenuEntry::item(QStringLiteral("退出 Mireval"), choose("quit"));
    quit.key = QStringLiteral("q");
    return {StatusMenuEntry::submenuOf(QStringLiteral("菜单栏布局模式"),
                {StatusMenuEntry::item(QStringLiteral("极简图标"), choose("layout"))}),
        StatusMenuEntry::item(QStringLiteral("暂停监控"), choose("pause")), StatusMenuEntry::separator(),
        preferences, StatusMenuEntry::separator(), quit};
}

// The keys the menu shows next to its entries choose them while it is open, also from an open
// submenu, and the menu closes as it does when an entry is clicked.
TEST(StatusMenuPopup, ShownKeysChooseTheirEntriesWhileTheMenuIsOpen)
{
    const struct {
        Qt::Key key;
        bool fromSubmenu;
        const char* chosen;
    } cases[] = {
        {Qt::Key_Q, false, "quit"},
        {Qt::Key_Comma, false, "preferences"},
        {Qt::Key_Q, true, "quit"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> chosen;
        const QPointer<QMenu> menu = StatusMenuPopup::build(entries(chosen));
        menu->popup(QPoint(40, 40));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.data()));
        QWidget* target = menu;
        if (c.fromSubmenu) {
            // Opened as a person opens it: the first entry, then into its submenu.
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Right);
            QMenu* submenu = menu->actions().front()->menu();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(submenu));
            target = submenu;
        }
        ASSERT_EQ(QApplication::activePopupWidget(), target);
        QTest::keyClick(target, c.key, Qt::ControlModifier);
        EXPECT_EQ(chosen, std::vector<std::string> {c.chosen}) << c.chosen;
        EXPECT_TRUE(menu.isNull() || !menu->isVisible()) << c.chosen;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.chosen;
        delete menu.data();
    }
}

// A key nobody shows chooses nothing.
TEST(StatusMenuPopup, OtherKeysChooseNothing)
{
    std::vector<std::string> chosen;
    const QPointer<QMenu> menu = StatusMenuPopup::build(entries(chosen));
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.data()));
    QTest::keyClick(menu, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(chosen.empty());
    menu->close();
    delete menu.data();
}

// The menu's left column, where check and radio marks go, of one entry: how many pixels stand
// out from the row's own background (its commonest colour there), and by how much at most.
struct Mark {
    int pixels = 0;
    double contrast = 0;
};
Mark markOf(const QMenu& menu, const QImage& image, QAction* action)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect row = menu.actionGeometry(action);
    // The column before the entry's text.
    const QRect column(QPoint(row.left() + 2, row.top() + 2), QPoint(row.left() + 24, row.bottom() - 2));
    const auto luminance = [](QRgb c) { return 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c); };
    std::map<QRgb, int> counts;
    for (int y = int(column.top() * ratio); y <= int(column.bottom() * ratio); ++y)
        for (int x = int(column.left() * ratio); x <= int(column.right() * ratio); ++x)
            ++counts[image.pixel(x, y)];
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
        return a.second < b.second;
    })->first;
    Mark mark;
    for (const auto& [colour, count] : counts) {
        const double difference = std::abs(luminance(colour) - luminance(background));
        mark.contrast = std::max(mark.contrast, difference);
        if (difference > 40)
            mark.pixels += count;
    }
    return mark;
}

// Either-or choices are radio items of one exclusive group: the chosen one carries a mark that
// stands out in the light and the dark appearance, highlighted or not, and the others carry
// none (no empty boxes). An on/off entry stays a check box of its own.
TEST(StatusMenuPopup, EitherOrChoicesAreRadioItemsWhoseMarkReads)
{
    const QPalette before = QApplication::palette();
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(QStringLiteral("Fusion"));
    std::vector<StatusMenuEntry> entries;
    for (const char* title : {"极简图标", "紧凑双行", "独立模块"}) {
        StatusMenuEntry choice = StatusMenuEntry::item(QString::fromUtf8(title), [] {});
        choice.checked = entries.size() == 1;
        choice.exclusive = true;
        entries.push_back(choice);
    }
    StatusMenuEntry toggle = StatusMenuEntry::item(QStringLiteral("菜单栏显示实时网速"), [] {});
    toggle.checked = true;
    entries.push_back(StatusMenuEntry::separator());
    entries.push_back(toggle);

    for (const bool dark : {false, true}) {
        QApplication::setPalette(AppearanceResolver::fusionPalette(dark));
        const QPointer<QMenu> menu = StatusMenuPopup::build(entries);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 5);
        QActionGroup* group = actions[0]->actionGroup();
        ASSERT_NE(group, nullptr) << dark;
        EXPECT_TRUE(group->isExclusive()) << dark;
        EXPECT_EQ(actions[1]->actionGroup(), group);
        EXPECT_EQ(actions[2]->actionGroup(), group);
        EXPECT_EQ(actions[4]->actionGroup(), nullptr) << "an on/off entry is no choice";
        EXPECT_EQ(group->checkedAction(), actions[1]);

        menu->popup(QPoint(40, 40));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.data()));
        for (int highlighted : {-1, 0, 1}) {
            menu->setActiveAction(highlighted < 0 ? nullptr : actions[highlighted]);
            const QImage image = menu->grab().toImage();
            for (int i = 0; i < 3; ++i) {
                const Mark mark = markOf(*menu, image, actions[i]);
                const std::string what = std::string(dark ? "dark" : "light") + ", entry " + std::to_string(i)
                    + ", highlighted " + std::to_string(highlighted);
                if (i == 1) {
                    EXPECT_GE(mark.pixels, 12) << what;
                    EXPECT_GE(mark.contrast, 120) << what;
                } else {
                    EXPECT_EQ(mark.pixels, 0) << what << ": an unchosen entry shows a mark";
                }
            }
        }
        menu->close();
        delete menu.data();
    }
    QApplication::setStyle(styleName);
    QApplication::setPalette(before);
}

} // namespace
