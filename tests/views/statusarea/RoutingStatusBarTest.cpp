/*
 * Runs a RoutingStatusBar over two scripted areas, a strip and a tray, and checks which of them
 * ends up holding each item. A test adds items through the bar, gives them images whose width
 * decides the routing, and reads the areas' own item lists. Availability is switched on the areas,
 * and setAvailable also fires the callback that makes the bar route again. The fixture keeps raw
 * pointers to both areas, while the bar receives the ownership. The pointers handed out by the bar
 * stay the same across moves, whereas the items inside an area are destroyed and made anew.
 */
#include "views/statusarea/RoutingStatusBar.h"

#include "menubar/StatusItem.h"
#include "views/statusarea/StatusItemArea.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// An item of a scripted area: keeps what it was given.
class AreaItem final : public StatusItem {
public:
    explicit AreaItem(QString name)
        : m_name(std::move(name))
    {
    }
    QString autosaveName() const override { return m_name; }
    qreal length() const override { return m_length; }
    void setLength(qreal points) override { m_length = points; }
    void setImage(const StatusItemImage& value) override { image = value; }
    void setToolTip(const QString& text) override { toolTip = text; }
    bool isDarkMenuBar() const override { return dark; }
    qreal devicePixelRatio() const override { return 1; }
    QRect screenRect() const override { return QRect(10, 0, 22, 22); }
    // Plays the part of the user: the click starts at the area's item, so a test can see whether
    // it reaches the item the bar handed out.
    void press(StatusItemClick click) { emit clicked(click); }

    StatusItemImage image;
    QString toolTip;
    bool dark = true;

private:
    QString m_name;
    qreal m_length = variableLength;
};

// An area that keeps its items left to right and can be switched on and off.
class ScriptedArea final : public StatusItemArea {
public:
    explicit ScriptedArea(bool on)
        : available(on)
    {
    }
    StatusItem* insertItem(const QString& autosaveName, std::size_t index) override
    {
        ++inserted;
        // An index past the end becomes an append: with two items, index 5 turns into 2. The
        // clamped value is also the one that finds the new item for the return.
        index = std::min(index, items.size());
        items.insert(
            items.begin() + static_cast<std::ptrdiff_t>(index), std::make_unique<AreaItem>(autosaveName));
        return items[index].get();
    }
    void removeItem(StatusItem* item) override
    {
        // Items match by address, and erasing one destroys it, so pointers to it dangle
        // afterwards. An unknown pointer erases nothing.
        std::erase_if(items, [item](const auto& own) { return own.get() == item; });
    }
    void popUpMenu(const std::vector<StatusMenuEntry>&, StatusItem&) override { }
    bool isAvailable() const override { return available; }
    bool isDeciding() const override { return deciding; }
    void setOnAvailabilityChanged(std::function<void()> callback) override { changed = std::move(callback); }
    // Announces a change even when the value stays the same. Tests that write the field directly
    // change it silently, which suits a state set before there are items.
    void setAvailable(bool on)
    {
        // The flag changes before the callback runs, so a callback that asks isAvailable gets the
        // new answer.
        available = on;
        changed();
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& item : items)
            result.push_back(item->autosaveName().toStdString());
        return result;
    }

    bool available;
    bool deciding = false;
    // Removal never lowers this, so it reveals an item that was shown briefly and taken away
    // again, which the list of items cannot.
    int inserted = 0; // every item ever shown here
    // Does nothing until a callback is registered; calling an empty std::function would throw.
    std::function<void()> changed = [] {};
    std::vector<std::unique_ptr<AreaItem>> items;
};

// The point width is kept exactly, while the pixel width drops its fraction: 27.5 gives 27 pixels.
StatusItemImage imageOfWidth(qreal widthPt)
{
    QImage image(static_cast<int>(widthPt), 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return StatusItemImage {.image = image, .isTemplate = true, .widthPt = widthPt};
}

class RoutingTest : public ::testing::Test {
protected:
    RoutingTest()
    {
        auto stripArea = std::make_unique<ScriptedArea>(true);
        auto trayArea = std::make_unique<ScriptedArea>(false);
        // Taken before the moves below, which leave both unique_ptrs null.
        strip = stripArea.get();
        tray = trayArea.get();
        bar = std::make_unique<RoutingStatusBar>(std::move(stripArea), std::move(trayArea));
    }

    // Items added as the controller adds them: each new one to the left of the others.
    std::vector<StatusItem*> addInListOrder(const std::vector<std::pair<const char*, qreal>>& list)
    {
        std::vector<StatusItem*> items(list.size());
        // The test comes before the decrement, so three items are added as 2, 1, 0 and the
        // unsigned index never wraps. Results are stored by list position, and images follow only
        // once every item exists.
        for (std::size_t i = list.size(); i-- > 0;)
            items[i] = bar->addItem(QString::fromUtf8(list[i].first));
        for (std::size_t i = 0; i < list.size(); ++i)
            items[i]->setImage(imageOfWidth(list[i].second));
        return items;
    }

    ScriptedArea* strip = nullptr;
    ScriptedArea* tray = nullptr;
    std::unique_ptr<RoutingStatusBar> bar;
};

using Names = std::vector<std::string>;

TEST(RoutingRule, WhatFitsTheTray)
{
    // The limit lies at 27.5, which still fits. Zero, negative and NaN widths do not count as
    // narrow.
    const struct {
        qreal width;
        bool fits;
    } cases[] = {{26, true}, {27.5, true}, {27.6, false}, {34, false}, {121, false}, {0, false}, {-3, false},
        {std::numeric_limits<qreal>::quiet_NaN(), false}};
    for (const auto& c : cases)
        EXPECT_EQ(RoutingStatusBar::fitsTray(c.width), c.fits) << c.width;
}

TEST_F(RoutingTest, WithoutATrayEveryItemIsInTheStripInListOrder)
{
    addInListOrder({{"cpu", 26}, {"memory", 26}, {"network", 31}});
    EXPECT_EQ(strip->names(), (Names {"cpu", "memory", "network"}));
    EXPECT_TRUE(tray->items.empty());
}

TEST_F(RoutingTest, NarrowItemsGoToATrayAndWideOnesStay)
{
    tray->available = true;
    // The wide item sits between the narrow ones, so a list position is not an area position:
    // "memory" is third in the list but second in the tray.
    addInListOrder({{"cpu", 26}, {"network", 31}, {"memory", 26}});
    EXPECT_EQ(tray->names(), (Names {"cpu", "memory"}));
    EXPECT_EQ(strip->names(), (Names {"network"}));
}

TEST_F(RoutingTest, WhereTheStripCannotBeKeptEveryItemGoesToATray)
{
    // At 60 points "network" is too wide for the tray, yet it goes there because the strip is
    // unavailable.
    strip->available = false;
    tray->available = true;
    addInListOrder({{"cpu", 26}, {"network", 60}, {"memory", 26}});
    EXPECT_EQ(tray->names(), (Names {"cpu", "network", "memory"}));
    EXPECT_TRUE(strip->items.empty());
    // Without a tray the strip is the only place left.
    tray->setAvailable(false);
    EXPECT_EQ(strip->names(), (Names {"cpu", "network", "memory"}));
    EXPECT_TRUE(tray->items.empty());
}

TEST_F(RoutingTest, ItemsFollowTheTrayHostComingAndGoingWithoutBeingShownTwice)
{
    const auto items = addInListOrder({{"cpu", 26}, {"memory", 26}, {"network", 31}});
    // Set while the item is in the strip, so the move has to carry both over to a newly made tray
    // item.
    items[0]->setToolTip(QStringLiteral("tip"));
    items[0]->setLength(26);
    int clicks = 0;
    // Connected to the bar's item, which outlives the moves, rather than to an area's item, which
    // does not.
    QObject::connect(items[0], &StatusItem::clicked, [&](StatusItemClick) { ++clicks; });

    tray->setAvailable(true);
    EXPECT_EQ(tray->names(), (Names {"cpu", "memory"}));
    EXPECT_EQ(strip->names(), (Names {"network"}));
    // Moved with everything it had, and its clicks still arrive.
    EXPECT_EQ(tray->items[0]->toolTip, QStringLiteral("tip"));
    EXPECT_EQ(tray->items[0]->length(), 26);
    EXPECT_EQ(tray->items[0]->image.widthPt, 26);
    EXPECT_EQ(items[0]->screenRect(), QRect(10, 0, 22, 22));
    tray->items[0]->press(StatusItemClick::left);
    EXPECT_EQ(clicks, 1);

    tray->setAvailable(false);
    EXPECT_EQ(strip->names(), (Names {"cpu", "memory", "network"}));
    EXPECT_TRUE(tray->items.empty());
    tray->setAvailable(true);
    EXPECT_EQ(tray->names(), (Names {"cpu", "memory"}));
    EXPECT_EQ(strip->names(), (Names {"network"}));
}

// While the tray decides, the items it would take wait, and the others show at once; what it
// decides puts each waiting item in its place, without one showing in the strip meanwhile when the
// tray takes it.
TEST_F(RoutingTest, ItemsForTheTrayWaitWhileItDecides)
{
    for (const bool trayThere : {true, false}) {
        SCOPED_TRACE(trayThere ? "a tray" : "no tray");
        auto stripArea = std::make_unique<ScriptedArea>(true);
        auto trayArea = std::make_unique<ScriptedArea>(false);
        strip = stripArea.get();
        tray = trayArea.get();
        tray->deciding = true;
        // Replaces the fixture's bar on each round. The tray is already deciding by now, so the
        // new bar never meets it in a settled state.
        bar = std::make_unique<RoutingStatusBar>(std::move(stripArea), std::move(trayArea));
        addInListOrder({{"cpu", 26}, {"network", 31}, {"memory", 26}});
        EXPECT_EQ(strip->names(), (Names {"network"}));
        EXPECT_TRUE(tray->items.empty());

        // Cleared first, because the callback fired by the next line is what makes the bar look
        // again. In the round without a tray, availability stays false and only the end of
        // deciding is news.
        tray->deciding = false;
        tray->setAvailable(trayThere);
        if (trayThere) {
            EXPECT_EQ(tray->names(), (Names {"cpu", "memory"}));
            EXPECT_EQ(strip->names(), (Names {"network"}));
            // The one insertion is "network"; had the other two passed through the strip, this
            // would be 3.
            EXPECT_EQ(strip->inserted, 1) << "a ring was shown in the strip before the tray took it";
        } else {
            EXPECT_EQ(strip->names(), (Names {"cpu", "network", "memory"}));
        }
    }
}

// A tray whose kind changes (the embedded tray for one over the bus) makes its icons anew: the
// routing takes every item out of it and puts each back, in list order.
TEST_F(RoutingTest, ATrayReplacedTakesItsItemsAnew)
{
    tray->available = true;
    addInListOrder({{"cpu", 26}, {"network", 31}, {"memory", 26}});
    const AreaItem* before = tray->items[0].get();
    tray->setAvailable(true);
    EXPECT_EQ(tray->names(), (Names {"cpu", "memory"}));
    // Two narrow items, each inserted twice. The strip's count of 1 shows that "network" stayed
    // put, and that the narrow items were not placed there while they had no image yet.
    EXPECT_EQ(tray->inserted, 4);
    EXPECT_EQ(strip->inserted, 1);
    EXPECT_NE(tray->items[0].get(), before);
}

TEST_F(RoutingTest, AWidthChangeMovesTheItemToItsPlaceInTheOtherArea)
{
    tray->available = true;
    const auto items = addInListOrder({{"a", 26}, {"b", 60}, {"c", 26}, {"d", 60}});
    EXPECT_EQ(tray->names(), (Names {"a", "c"}));
    EXPECT_EQ(strip->names(), (Names {"b", "d"}));
    // Growing from 26 to 60 points sends "c" to the strip, between "b" and "d" as in the list, not
    // to the end.
    items[2]->setImage(imageOfWidth(60));
    EXPECT_EQ(strip->names(), (Names {"b", "c", "d"}));
    EXPECT_EQ(tray->names(), (Names {"a"}));
    items[3]->setImage(imageOfWidth(22));
    EXPECT_EQ(tray->names(), (Names {"a", "d"}));
}

TEST_F(RoutingTest, AMoveAsksForTheImageAgainAndRemovalLeavesNothingBehind)
{
    const auto items = addInListOrder({{"cpu", 26}});
    int redraws = 0;
    // Connected after the first image is set, so only the move is counted. The new area may differ
    // in darkness or pixel ratio, hence the request to draw again.
    QObject::connect(items[0], &StatusItem::appearanceChanged, [&] { ++redraws; });
    tray->setAvailable(true);
    EXPECT_EQ(redraws, 1);
    // Changed without any signal, so the bar's item must ask its current area item when queried.
    tray->items[0]->dark = false;
    EXPECT_FALSE(items[0]->isDarkMenuBar());
    bar->removeItem(items[0]);
    EXPECT_TRUE(tray->items.empty());
    EXPECT_TRUE(strip->items.empty());
}

} // namespace
