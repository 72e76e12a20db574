#include "views/statusarea/TrayStatusBar.h"

#include "platform/DesktopColorScheme.h"
#include "views/statusarea/NotifierStatusItem.h"

#include "FakeDesktopPanels.h"
#include "FakeEmbeddingTray.h"
#include "FakeStatusNotifierTray.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using Watcher = StatusNotifierTray::Watcher;

class NoPreference final : public DesktopColorScheme {
public:
    Preference preference() const override { return Preference::none; }
};

class TrayDecisionTest : public ::testing::Test {
protected:
    TrayDecisionTest() { notifier.state = Watcher::unknown; }

    // The bar, made with the watcher as it is then.
    void make(Watcher watcher, bool host = false)
    {
        notifier.state = watcher;
        notifier.host = host;
        make();
    }
    void make()
    {
        bar = std::make_unique<TrayStatusBar>(scheme, notifier, embedding, panels);
        bar->setOnAvailabilityChanged([this] { ++reports; });
    }

    // Waits for the bar's next report.
    bool reported()
    {
        const int before = reports;
        return QTest::qWaitFor([&] { return reports > before; }, 10000);
    }

    NoPreference scheme;
    FakeDesktopPanels panels;
    FakeStatusNotifierTray notifier;
    FakeEmbeddingTray embedding;
    std::unique_ptr<TrayStatusBar> bar;
    int reports = 0;
};

// Until the watcher first answers the tray is deciding, even with an embedding tray there; its
// answer decides at once, and a watcher that owns its name but does not answer leaves no tray of
// either kind (Qt's own look for a tray would wait on it).
TEST_F(TrayDecisionTest, DecidesOnTheWatchersFirstAnswer)
{
    const struct {
        Watcher answer;
        bool host;
        bool embeddingTray;
        bool notifierTray;
        bool available;
    } cases[] = {
        {Watcher::answers, true, false, true, true},
        {Watcher::answers, true, true, true, true},
        {Watcher::answers, false, true, false, true},
        {Watcher::answers, false, false, false, false},
        {Watcher::absent, false, true, false, true},
        {Watcher::absent, false, false, false, false},
        {Watcher::silent, false, true, false, false},
    };
    for (const auto& c : cases) {
        embedding.there = c.embeddingTray;
        make(Watcher::unknown);
        EXPECT_TRUE(bar->isDeciding());
        EXPECT_FALSE(bar->isAvailable());
        notifier.set(c.answer, c.host);
        EXPECT_EQ(reports, 1) << "reported at once";
        EXPECT_FALSE(bar->isDeciding());
        EXPECT_EQ(bar->isStatusNotifier(), c.notifierTray);
        EXPECT_EQ(bar->isAvailable(), c.available);
        reports = 0;
    }
}

// A watcher that is never heard from stops the deciding after a moment: the items then go to the
// strip, and the tray follows the watcher once it answers.
TEST_F(TrayDecisionTest, GivesUpWaitingForAWatcherThatNeverAnswers)
{
    make();
    ASSERT_TRUE(reported());
    EXPECT_FALSE(bar->isDeciding());
    EXPECT_FALSE(bar->isAvailable());
    notifier.set(Watcher::answers, true);
    ASSERT_TRUE(reported());
    EXPECT_TRUE(bar->isStatusNotifier());
    EXPECT_TRUE(bar->isAvailable());
}

// The host goes while the watcher stays (KDE's panel down, its watcher in another process): the
// icons no longer go to the watcher, and the tray says so; a host that comes back takes them again.
TEST_F(TrayDecisionTest, FollowsTheHostAsWellAsTheWatcher)
{
    make(Watcher::answers, true);
    ASSERT_FALSE(bar->isDeciding());
    ASSERT_TRUE(bar->isAvailable());
    notifier.set(Watcher::answers, false);
    ASSERT_TRUE(reported());
    EXPECT_FALSE(bar->isStatusNotifier());
    EXPECT_FALSE(bar->isAvailable());
    notifier.set(Watcher::answers, true);
    ASSERT_TRUE(reported());
    EXPECT_TRUE(bar->isStatusNotifier());
    EXPECT_TRUE(bar->isAvailable());
}

// An embedding tray that comes, goes or is replaced is reported, and followed.
TEST_F(TrayDecisionTest, FollowsTheEmbeddingTray)
{
    make(Watcher::absent);
    ASSERT_FALSE(bar->isAvailable());
    embedding.set(true);
    ASSERT_TRUE(reported());
    EXPECT_TRUE(bar->isAvailable());
    EXPECT_FALSE(bar->isStatusNotifier());
    embedding.set(false);
    ASSERT_TRUE(reported());
    EXPECT_FALSE(bar->isAvailable());
}

// A watcher that falls silent once embedded icons were made leaves them in the embedding tray:
// Qt has looked for a tray already and never asks the watcher again.
TEST_F(TrayDecisionTest, AWatcherFallingSilentLaterLeavesTheEmbeddedIcons)
{
    embedding.there = true;
    make(Watcher::absent);
    ASSERT_TRUE(bar->isAvailable());
    bar->insertItem(QStringLiteral("cpu"), 0);
    notifier.set(Watcher::silent);
    ASSERT_TRUE(reported());
    EXPECT_TRUE(bar->isAvailable());
    EXPECT_FALSE(bar->isStatusNotifier());
}

// A watcher with a host that comes after the program (a desktop shell starting later) takes the
// icons: they are made for it.
TEST_F(TrayDecisionTest, AWatcherThatComesLaterTakesTheIcons)
{
    embedding.there = true;
    make(Watcher::absent);
    ASSERT_FALSE(bar->isDeciding());
    ASSERT_FALSE(bar->isStatusNotifier());
    notifier.set(Watcher::answers, true);
    ASSERT_TRUE(reported());
    ASSERT_TRUE(bar->isAvailable());
    StatusItem* item = bar->insertItem(QStringLiteral("cpu"), 0);
    EXPECT_NE(dynamic_cast<NotifierStatusItem*>(item), nullptr);
}

} // namespace
