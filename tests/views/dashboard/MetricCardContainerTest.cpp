/*
 * Drives a card frame by mouse clicks and by changes to its settings, then checks its open state,
 * what was stored and its size hint. Each Card is a fresh chain of a fake store, settings on top
 * of it and a frame bound to those settings for one kind. A click toggles the frame and is stored
 * through the binding; a change to the settings travels the other way and opens or closes the
 * frame.
 */
#include "views/dashboard/MetricCardContainer.h"

#include "models/AppSettings.h"
#include "views/dashboard/ExpandedBinding.h"
#include "views/theme/PastelPill.h"

#include "FakeKeyValueStore.h"

#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Kind = DashboardCardKind;

struct Card {
    // With a fresh store memory is expanded and cpu is not, so the default card starts collapsed
    // and Kind::memory gives an open one.
    explicit Card(Kind kind = Kind::cpu, QString title = QStringLiteral("CPU 处理器"))
        : frame(title, QStringLiteral("cpu.fill"), PastelTone::blue, DashboardVisualStyle::cleanPills,
            ExpandedBinding::isExpandedBinding(settings, kind))
    {
        frame.trailingHeader()->layout()->addWidget(
            new PastelPill(QStringLiteral("12.5%"), PastelTone::blue, std::nullopt, 11.5, QFont::DemiBold));
        // Counts its runs, so a test can tell a rebuild from a reuse; the fixed 40 is part of the
        // expected heights.
        frame.setContentBuilder([this] {
            ++built;
            auto* content = new QWidget;
            content->setFixedHeight(40);
            return content;
        });
        frame.resize(338, frame.sizeHint().height());
        frame.show();
    }

    void clickAt(QPointF at) { QTest::mouseClick(&frame, Qt::LeftButton, {}, at.toPoint()); }

    // Members are constructed in this order: the settings take the store and the frame's binding
    // takes the settings, so the frame must stay after both.
    FakeKeyValueStore store;
    AppSettings settings {store};
    MetricCardContainer frame;
    int built = 0;
};

TEST(MetricCardContainer, AClickAnywhereInTheHeaderRowTogglesTheCard)
{
    // Lends only its geometry; each case clicks a new card, as a toggle would carry over into the
    // next case.
    Card probe;
    const QRectF header = probe.frame.headerRect();
    const QWidget* pill = probe.frame.trailingHeader();
    const struct {
        const char* name;
        QPointF at;
    } cases[] {
        {"badge", {header.left() + 12, header.center().y()}},
        {"title", {header.left() + 45, header.center().y()}},
        {"empty middle", {header.center()}},
        {"pill", QRectF(pill->geometry()).center()},
        {"chevron", {header.right() - 4, header.center().y()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Card card;
        ASSERT_FALSE(card.frame.isExpanded());

        card.clickAt(c.at);

        EXPECT_TRUE(card.frame.isExpanded());
        EXPECT_EQ(card.settings.expandedCards(), (std::set {Kind::cpu, Kind::memory}));
    }
}

TEST(MetricCardContainer, AClickBelowTheHeaderDoesNothing)
{
    Card card(Kind::memory, QStringLiteral("内存 Memory"));
    ASSERT_TRUE(card.frame.isExpanded());
    // Gives the frame its open height, so that 3 above the bottom edge is well under the header.
    card.frame.resize(338, card.frame.sizeHint().height());

    card.clickAt({card.frame.width() / 2.0, card.frame.height() - 3.0});

    EXPECT_TRUE(card.frame.isExpanded());
    // No write at all also rules out a toggle that was undone before the check.
    EXPECT_EQ(card.store.writeCount(), 0);
}

TEST(MetricCardContainer, TwoQuickClicksLeaveTheCardAsItWasAndStoreEachTime)
{
    Card card;
    card.clickAt(card.frame.headerRect().center());
    card.clickAt(card.frame.headerRect().center());

    EXPECT_FALSE(card.frame.isExpanded());
    EXPECT_EQ(card.settings.expandedCards(), std::set {Kind::memory});
    // The state ends where it began, so only the count shows that both clicks got through.
    EXPECT_EQ(card.store.writeCount(), 2);
}

// Hidden, the frame lands on each state at once, so its heights can be read without waiting for
// the spring (whose end a loaded machine reaches later than any fixed wait).
TEST(MetricCardContainer, ContentIsBuiltOnlyOnceTheCardOpens)
{
    Card card;
    card.frame.hide();
    EXPECT_EQ(card.built, 0);
    EXPECT_EQ(card.frame.content(), nullptr);
    const int collapsedHeight = card.frame.sizeHint().height();

    card.settings.setCardExpanded(Kind::cpu, true);

    EXPECT_EQ(card.built, 1);
    ASSERT_NE(card.frame.content(), nullptr);
    EXPECT_TRUE(card.frame.content()->isVisibleTo(&card.frame));
    // Divider with its padding, then the content.
    EXPECT_EQ(card.frame.sizeHint().height(), collapsedHeight + 7 + 1 + 7 + 40);

    card.settings.setCardExpanded(Kind::cpu, false);
    EXPECT_FALSE(card.frame.content()->isVisibleTo(&card.frame));
    EXPECT_EQ(card.frame.sizeHint().height(), collapsedHeight);
    card.settings.setCardExpanded(Kind::cpu, true);

    // Reopening shows the content built the first time, so the count stays at 1.
    EXPECT_EQ(card.built, 1);
    EXPECT_EQ(card.frame.sizeHint().height(), collapsedHeight + 55);
}

// Shown, the content is there as soon as the card starts to open, and the frame grows from its
// header's height.
TEST(MetricCardContainer, AShownCardSpringsOpenFromItsHeaderWithItsContentBuilt)
{
    Card card;
    const int collapsedHeight = card.frame.sizeHint().height();

    card.settings.setCardExpanded(Kind::cpu, true);

    EXPECT_EQ(card.built, 1);
    ASSERT_NE(card.frame.content(), nullptr);
    EXPECT_TRUE(card.frame.content()->isVisible());
    // No event loop turn has run since the change, so the spring has not yet moved the height.
    EXPECT_EQ(card.frame.sizeHint().height(), collapsedHeight);
}

TEST(MetricCardContainer, ACollapsedCardIsItsPaddedHeaderRow)
{
    Card card;
    // 8.5 above and below the 25-point badge.
    EXPECT_EQ(card.frame.sizeHint().height(), 42);
}

TEST(MetricCardContainer, ALongTitleIsCutToOneLine)
{
    Card card(
        Kind::cpu, QStringLiteral("A title far too long for the header row of a dashboard card, really"));
    const QString shown = card.frame.displayedTitle();
    EXPECT_LT(shown.size(), card.frame.title().size());
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
}

} // namespace
