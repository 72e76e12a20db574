#include "platform/linux/LateBus.h"

#include <gtest/gtest.h>

#include "PrivateBus.h"

namespace {

// The subscription runs once, with the first connected bus: the one given at creation, or the
// first connected one attached later; a bus that is not connected is never taken.
TEST(LateBus, SubscribesOnceWithTheFirstConnectedBus)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    const QDBusConnection none(QStringLiteral("mireval-no-bus"));
    const struct {
        bool connectedAtStart;
        int subscriptionsAtStart;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        LateBus late(c.connectedAtStart ? bus.connect() : none);
        int subscriptions = 0;
        QString subscribedOn;
        late.whenConnected([&] {
            ++subscriptions;
            subscribedOn = late.connection().baseService();
        });
        EXPECT_EQ(subscriptions, c.subscriptionsAtStart);
        late.attach(none);
        EXPECT_EQ(subscriptions, c.subscriptionsAtStart);
        const QDBusConnection later = bus.connect();
        late.attach(later);
        EXPECT_EQ(subscriptions, 1);
        EXPECT_TRUE(late.isConnected());
        const QString first = subscribedOn;
        late.attach(bus.connect());
        EXPECT_EQ(subscriptions, 1) << "a second bus is not taken";
        EXPECT_EQ(late.connection().baseService(), first);
        if (!c.connectedAtStart) {
            EXPECT_EQ(first, later.baseService());
        }
    }
}

} // namespace
