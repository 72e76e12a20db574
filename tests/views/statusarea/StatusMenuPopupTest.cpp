#include "views/statusarea/StatusMenuPopup.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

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

} // namespace
