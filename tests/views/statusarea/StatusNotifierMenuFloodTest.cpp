#include "platform/DesktopColorScheme.h"
#include "platform/linux/LinuxStatusNotifierItem.h"
#include "views/statusarea/NotifierStatusItem.h"
#include "views/statusarea/TrayStatusBar.h"

#include "FakeDesktopPanels.h"
#include "FakeEmbeddingTray.h"
#include "FakeStatusNotifierTray.h"
#include "PrivateBus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

class NoPreference final : public DesktopColorScheme {
public:
    Preference preference() const override { return Preference::none; }
};

int openMenus()
{
    int open = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<const QMenu*>(widget) != nullptr && widget->isVisible())
            ++open;
    }
    return open;
}

// A peer on the bus asking the exported icon for its menu thousands of times leaves one status
// menu open, as the tray opens it on the item's right click.
TEST(StatusNotifierMenuFlood, ThousandsOfRequestsLeaveOneMenu)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    NoPreference scheme;
    FakeDesktopPanels panels;
    FakeStatusNotifierTray notifier;
    FakeEmbeddingTray embedding;
    TrayStatusBar bar(scheme, notifier, embedding, panels);
    const std::vector<StatusMenuEntry> entries {StatusMenuEntry::item(QStringLiteral("暂停监控"), [] {})};
    auto exported = std::make_unique<LinuxStatusNotifierItem>(bus.address());
    const QString service = exported->serviceName();
    NotifierStatusItem item(
        std::move(exported), QStringLiteral("Mireval.Primary"), scheme, panels, notifier, {});
    // What the status-bar controller does with a right click.
    QObject::connect(&item, &StatusItem::clicked, [&](StatusItemClick click) {
        if (click == StatusItemClick::right)
            bar.popUpMenu(entries, item);
    });
    item.showIcon(QStringLiteral("Mireval 01 Mireval.Primary"));

    QDBusConnection peer = bus.connect();
    const auto request = [&] {
        return QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                   QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ContextMenu"))
            << 10 << 10;
    };
    for (int i = 0; i < 3500; ++i)
        peer.send(request()); // expecting no reply, as a flood comes
    // Answered in order: once this one is, every request before it was handled.
    ASSERT_EQ(peer.call(request(), QDBus::BlockWithGui).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitUntil([] { return openMenus() >= 1; }));
    QApplication::processEvents();
    EXPECT_EQ(openMenus(), 1);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget))
            menu->close();
    }
}

} // namespace
