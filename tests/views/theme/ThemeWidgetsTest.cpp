/*
 * Renders the theme widgets into offscreen images and checks that they show the colours of the
 * current appearance, then checks that their size hints follow their contents and setters. The
 * appearance test is driven by a table: each row holds a factory for a widget and a function that
 * looks up the colour it must show. The same widget object is rendered in light and then in dark,
 * so a colour resolved once in a constructor would be found out.
 */
#include "views/theme/AreaSparklineView.h"
#include "views/theme/CoreBarRowView.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelIconBadge.h"
#include "views/theme/PastelPill.h"
#include "views/theme/SegmentedBarView.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class ThemeWidgets : public ::testing::Test {
protected:
    // The appearance outlives the test, so it is put back to light for whichever test runs next.
    void TearDown() override { KestroTheme::setDarkAppearance(false); }
};

QImage rendered(QWidget& widget)
{
    // A view that stretches may hint at little or no width; at least 160 x 1 gives it room to draw
    // something.
    widget.resize(widget.sizeHint().expandedTo(QSize(160, 1)));
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out the window background, so pixels come from the
    // widget's own painting and not from the palette.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Matches the exact colour, alpha included, so it finds a colour only where a pixel is fully
// covered; blended edges do not count.
bool contains(const QImage& image, QRgb color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == color)
                return true;
    return false;
}

// Views keep theme colours, not resolved ones: after a change of appearance the same widget paints
// in the other appearance's colours without being told.
TEST_F(ThemeWidgets, FollowTheAppearanceWhenRepainted)
{
    // Looks the colour up on each call, so its result depends on the appearance set just before.
    const auto fg = [](PastelTone tone) { return KestroTheme::colors(tone).fg.rgba(); };
    // Factories put off building each widget until the loop has set the light appearance.
    const struct {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        std::function<QRgb()> expected; // an opaque colour the widget must show
    } cases[] = {
        {"pill",
            [] {
                return std::make_unique<PastelPill>(QStringLiteral("MMMM 42%"), PastelTone::green,
                    QStringLiteral("fan.fill"), 14, QFont::Bold);
            },
            [&] { return fg(PastelTone::green); }},
        {"inverted badge",
            [] {
                // Inverted, the badge is filled with the tone's foreground colour, so that colour
                // covers most of its area.
                return std::make_unique<PastelIconBadge>(
                    QStringLiteral("cpu.fill"), PastelTone::purple, true, 25);
            },
            [&] { return fg(PastelTone::purple); }},
        {"sparkline",
            [] {
                return std::make_unique<AreaSparklineView>(std::vector<double> {10, 80, 30, 60}, std::nullopt,
                    100.0, ThemeColor::tone(PastelTone::blue, ThemeColor::ToneRole::fg),
                    ThemeColor::tone(PastelTone::orange, ThemeColor::ToneRole::fg), 40);
            },
            [&] { return fg(PastelTone::blue); }},
        {"segmented bar",
            [] {
                return std::make_unique<SegmentedBarView>(
                    std::vector<BarSegment> {BarSegment(QStringLiteral("a"), 0.6,
                        ThemeColor::tone(PastelTone::red, ThemeColor::ToneRole::fg))},
                    10);
            },
            [&] { return fg(PastelTone::red); }},
        {"core-bar row",
            [] {
                CoreTierUsage tier;
                // The row is given blue, but the colour looked for is orange: the row must bring
                // it in by itself for the core with 80, as PastelTone::forSeverity does for a
                // warning.
                tier.name = QStringLiteral("Efficiency");
                tier.cores = {CoreUsage {0, 0, 80, 0, 0}, CoreUsage {1, 0, 20, 0, 0}};
                return std::make_unique<CoreBarRowView>(
                    tier, ThemeColor::tone(PastelTone::blue, ThemeColor::ToneRole::fg));
            },
            [&] { return fg(PastelTone::orange); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KestroTheme::setDarkAppearance(false);
        const std::unique_ptr<QWidget> widget = c.make();
        const QRgb light = c.expected();
        EXPECT_TRUE(contains(rendered(*widget), light));
        KestroTheme::setDarkAppearance(true);
        const QRgb dark = c.expected();
        // If both appearances had the same colour, the last two checks would contradict each
        // other, so the test stops here.
        ASSERT_NE(light, dark);
        const QImage image = rendered(*widget);
        EXPECT_TRUE(contains(image, dark));
        // No trace of the light colour may remain, which also rules out a widget that updates only
        // part of its painting.
        EXPECT_FALSE(contains(image, light));
    }
}

TEST_F(ThemeWidgets, SizeHints)
{
    // The hint comes from the height given, so a sparkline without values still keeps its place in
    // a layout.
    AreaSparklineView sparkline(
        {}, std::nullopt, std::nullopt, ThemeColor(QColor(Qt::red)), ThemeColor(QColor(Qt::blue)), 24);
    EXPECT_EQ(sparkline.sizeHint().height(), 24);
    EXPECT_EQ(sparkline.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    SegmentedBarView bar({}, 7.5);
    // A fractional height rounds up, 7.5 to 8, so the bar is not cut.
    EXPECT_EQ(bar.sizeHint().height(), 8);
    PastelIconBadge badge(QStringLiteral("pin"), PastelTone::blue, false, 26);
    EXPECT_EQ(badge.sizeHint(), QSize(26, 26));
    badge.setSize(30);
    EXPECT_EQ(badge.sizeHint(), QSize(30, 30));
    CoreBarRowView row(CoreTierUsage {}, ThemeColor(QColor(Qt::red)));
    // The height comes from a static function, so a tier without cores takes as much room as any
    // other.
    EXPECT_EQ(row.sizeHint().height(), static_cast<int>(std::ceil(CoreBarRowView::rowHeight())));

    PastelPill pill(QStringLiteral("短"), PastelTone::blue, std::nullopt, 10.5, QFont::Medium);
    // Taken before setText, since the hint follows the current text.
    const QSize before = pill.sizeHint();
    pill.setText(QStringLiteral("长一些的文字 123"));
    EXPECT_GT(pill.sizeHint().width(), before.width());
    pill.setIcon(QStringLiteral("lock.fill"));
    // The icon is added to the text set before it, and the hint is the measured width rounded up.
    EXPECT_EQ(pill.sizeHint().width(),
        static_cast<int>(std::ceil(PastelPill::sizeFor(
            QStringLiteral("长一些的文字 123"), QStringLiteral("lock.fill"), 10.5, QFont::Medium)
                                       .width())));
}

} // namespace
