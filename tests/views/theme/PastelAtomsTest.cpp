/*
 * Checks the small pastel building blocks against fixed numbers and against pixels read back from
 * offscreen images: tone colours, badge proportions and inversion, pill size and painting, and the
 * rounded font's metrics. The appearance is global state in KestroTheme, so the tests share a
 * fixture that puts the light one back. Painting tests draw on a transparent canvas, end the
 * painter, and then compare pixels with the colours KestroTheme gives for the same appearance.
 * Sizing tests rebuild the expected size from font metrics plus fixed paddings.
 */
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelIconBadge.h"
#include "views/theme/PastelPill.h"
#include "views/theme/SymbolImage.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

class PastelAtoms : public ::testing::Test {
protected:
    // Runs even when a test stops at a failed assertion, so a test that ends in the dark
    // appearance cannot change the colours the next one sees.
    void TearDown() override { KestroTheme::setDarkAppearance(false); }
};

QImage canvas(QSize size)
{
    // QImage leaves new pixels uninitialised; the fill makes alpha 0 mean "nothing was painted
    // here", which the corner checks rely on.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

TEST_F(PastelAtoms, ToneTableAndSeverity)
{
    struct Case {
        PastelTone tone;
        QRgb pillLight, fgLight, fgDark;
        qreal pillDarkAlpha;
    };
    // The light colours are compared with their alpha, and qRgb sets it to 255, so light pills
    // must be opaque. Dark pills are a translucent tint instead, and purple is a little stronger
    // than the rest.
    const Case cases[] = {
        {PastelTone::blue, qRgb(231, 245, 255), qRgb(11, 142, 245), qRgb(84, 184, 255), 0.20},
        {PastelTone::orange, qRgb(255, 242, 230), qRgb(244, 140, 35), qRgb(255, 172, 82), 0.20},
        {PastelTone::green, qRgb(234, 249, 238), qRgb(25, 166, 78), qRgb(74, 222, 128), 0.20},
        {PastelTone::purple, qRgb(240, 234, 255), qRgb(108, 56, 245), qRgb(177, 145, 255), 0.22},
        {PastelTone::red, qRgb(255, 237, 234), qRgb(238, 78, 58), qRgb(255, 120, 104), 0.20},
    };
    for (const Case& c : cases) {
        KestroTheme::setDarkAppearance(false);
        EXPECT_EQ(KestroTheme::colors(c.tone).pillBg.rgba(), c.pillLight);
        EXPECT_EQ(KestroTheme::colors(c.tone).fg.rgba(), c.fgLight);
        KestroTheme::setDarkAppearance(true);
        EXPECT_EQ(KestroTheme::colors(c.tone).fg.rgba(), c.fgDark);
        // The tolerance leaves room for an alpha rounded to 8 bits: 0.22 would become 56/255,
        // about 0.2196.
        EXPECT_NEAR(KestroTheme::colors(c.tone).pillBg.alphaF(), c.pillDarkAlpha, 0.003);
    }

    // A normal severity keeps the tone passed in; a warning gives orange and a critical one red,
    // whatever that tone was.
    const struct {
        MetricSeverity severity;
        PastelTone normal, expected;
    } severities[] = {
        {MetricSeverity::normal, PastelTone::blue, PastelTone::blue},
        {MetricSeverity::normal, PastelTone::purple, PastelTone::purple},
        {MetricSeverity::normal, PastelTone::green, PastelTone::green},
        {MetricSeverity::warning, PastelTone::purple, PastelTone::orange},
        {MetricSeverity::warning, PastelTone::blue, PastelTone::orange},
        {MetricSeverity::critical, PastelTone::green, PastelTone::red},
        {MetricSeverity::critical, PastelTone::blue, PastelTone::red},
    };
    for (const auto& s : severities)
        EXPECT_EQ(PastelTone::forSeverity(s.severity, s.normal), s.expected);
}

TEST_F(PastelAtoms, BadgeSymbolAndCornerScaleWithItsSide)
{
    // Both values are fixed shares of the side, 0.44 for the symbol and 0.35 for the corner: a
    // side of 25 gives 11 and 8.75, a side of 22 gives 9.68 and 7.7.
    const struct {
        qreal size, symbol, radius;
    } cases[] = {{25, 11, 8.75}, {22, 9.68, 7.7}, {30, 13.2, 10.5}, {23, 10.12, 8.05}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(PastelIconBadge::symbolPointSize(c.size), c.symbol) << c.size;
        EXPECT_DOUBLE_EQ(PastelIconBadge::cornerRadius(c.size), c.radius) << c.size;
    }
}

TEST_F(PastelAtoms, InvertedBadgeSwapsFillAndSymbolColours)
{
    for (const bool dark : {false, true}) {
        KestroTheme::setDarkAppearance(dark);
        for (const bool inverted : {false, true}) {
            SCOPED_TRACE(testing::Message() << "dark " << dark << " inverted " << inverted);
            QImage image = canvas(QSize(25, 25));
            QPainter painter(&image);
            PastelIconBadge::paint(painter, QRectF(0, 0, 25, 25), QStringLiteral("circle.circle.fill"),
                PastelTone::green, inverted);
            painter.end();
            const ToneColors colors = KestroTheme::colors(PastelTone::green);
            // Top centre, two pixels below the edge: clear of the rounded corners and above the
            // symbol, which is only 11 points high in the middle of the 25-pixel badge.
            const QColor fill = image.pixelColor(12, 2);
            const QColor expectedFill = inverted ? colors.fg : colors.pillBg;
            EXPECT_NEAR(fill.alphaF(), expectedFill.alphaF(), 0.01);
            // Premultiplied storage rounds the channels of a translucent colour, so the dark,
            // uninverted fill is checked by its alpha alone.
            if (expectedFill.alpha() == 255) {
                EXPECT_EQ(fill.rgb(), expectedFill.rgb());
            }
            // An inverted badge has a white symbol in both appearances. Exact equality counts
            // fully covered pixels and leaves out the blended edges, so the bound of 30 is well
            // below the symbol's area.
            const QRgb symbol = (inverted ? QColor(Qt::white) : colors.fg).rgba();
            int symbolPixels = 0;
            for (int y = 0; y < 25; ++y)
                for (int x = 0; x < 25; ++x)
                    symbolPixels += image.pixel(x, y) == symbol ? 1 : 0;
            EXPECT_GT(symbolPixels, 30);
            // Rounded corners: the very corner stays clear.
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        }
    }
}

TEST_F(PastelAtoms, PillSizeIsItsContentPlusPadding)
{
    // The padding adds 17 to the text's width and 7 to its height, both sides together.
    const QFontMetricsF metrics(KestroTheme::roundedDigits(11, QFont::DemiBold));
    const QString text = QStringLiteral("刘海屏友好 42%");
    const QSizeF bare = PastelPill::sizeFor(text, std::nullopt, 11, QFont::DemiBold);
    EXPECT_NEAR(bare.width(), metrics.horizontalAdvance(text) + 17, 0.01);
    EXPECT_NEAR(bare.height(), metrics.height() + 7, 0.01);

    const QSizeF withIcon
        = PastelPill::sizeFor(text, QStringLiteral("checkmark.circle.fill"), 11, QFont::DemiBold);
    // The icon is sized for a 9.5 font beside text of 11, and 3 more separate the two.
    EXPECT_NEAR(withIcon.width(), bare.width() + SymbolImage::sideForFontSize(9.5) + 3, 0.01);
    // Text and icon share one row, so the taller of them sets the height, and the vertical padding
    // is added once.
    EXPECT_NEAR(withIcon.height(), std::max(bare.height(), SymbolImage::sideForFontSize(9.5) + 7), 0.01);
}

TEST_F(PastelAtoms, LongPillStaysOnOneLine)
{
    const QString longText
        = QStringLiteral("较宽 · 建议切回融合双行 较宽 · 建议切回融合双行 较宽 · 建议切回融合双行");
    // Both pills use the same font, so equal heights mean the long text was not wrapped.
    const QSizeF shortPill = PastelPill::sizeFor(QStringLiteral("短"), std::nullopt, 10.5, QFont::Medium);
    const QSizeF longPill = PastelPill::sizeFor(longText, std::nullopt, 10.5, QFont::Medium);
    EXPECT_DOUBLE_EQ(longPill.height(), shortPill.height());
    EXPECT_GT(longPill.width(), 10 * shortPill.width());

    PastelPill pill(
        longText, PastelTone::orange, QStringLiteral("exclamationmark.triangle.fill"), 10.5, QFont::Medium);
    // The hint rounds up to whole pixels so that no fraction of the pill is cut. This pill has an
    // icon and longPill was measured without one, so the check also needs the icon not to raise
    // the height.
    EXPECT_EQ(pill.sizeHint().height(), static_cast<int>(std::ceil(longPill.height())));
}

TEST_F(PastelAtoms, PillPaintsItsFillAndTextInTheTone)
{
    const QSizeF size = PastelPill::sizeFor(QStringLiteral("MMMM"), std::nullopt, 14, QFont::Bold);
    // Four extra pixels and an origin of (2, 2) leave a margin around the pill. So (0, 0) lies
    // outside it, (2, 2) is its own cut-off corner, and x = 6 is four pixels into its left
    // padding.
    QImage image = canvas(size.toSize() + QSize(4, 4));
    QPainter painter(&image);
    PastelPill::paint(
        painter, QPointF(2, 2), QStringLiteral("MMMM"), PastelTone::purple, std::nullopt, 14, QFont::Bold);
    painter.end();
    const ToneColors colors = KestroTheme::colors(PastelTone::purple);
    // Fill inside the left padding, halfway down; clear outside the pill and at its corner.
    EXPECT_EQ(image.pixelColor(6, 2 + static_cast<int>(size.height() / 2)).rgb(), colors.pillBg.rgb());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
    int textPixels = 0;
    // Only pixels wholly inside a stroke have the exact text colour, which is why the text is
    // large and bold.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            textPixels += image.pixelColor(x, y).rgb() == colors.fg.rgb() ? 1 : 0;
    EXPECT_GT(textPixels, 20);
}

} // namespace

namespace {

// Views size themselves with metrics taken without a device and then paint on the screen.
TEST_F(PastelAtoms, RoundedFontMeasuresAsItPaints)
{
    // Nothing is drawn here; the image only lends its resolution to the second set of metrics.
    QImage screenLike(10, 10, QImage::Format_ARGB32_Premultiplied);
    const QString text = QStringLiteral("42% 正常 1234 RPM");
    // QFontInfo reports whole pixels, so 9.5 may come back as 9 or 10, and the 0.5 tolerance below
    // admits both. A size taken as points at 96 dpi would be about 12.7 pixels and fail.
    for (const qreal size : {9.5, 10.5, 14.0}) {
        const QFont font = KestroTheme::roundedDigits(size, QFont::Medium);
        EXPECT_NEAR(QFontMetricsF(font).horizontalAdvance(text),
            QFontMetricsF(font, &screenLike).horizontalAdvance(text), 0.01);
        // One point of the design is one logical pixel.
        EXPECT_NEAR(QFontInfo(font).pixelSize(), size, 0.5);
    }
}

} // namespace
