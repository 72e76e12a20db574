#include "views/dashboard/CardCanvas.h"
#include "views/dashboard/MemoryCardView.h"
#include "views/dashboard/MotionCurves.h"
#include "views/theme/KestroTheme.h"

#include "DashboardRig.h"
#include "PaintedTexts.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The leftmost and rightmost columns with any ink in `image`.
std::pair<int, int> inkColumns(const QImage& image)
{
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 40) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

// The first painted text that contains `part`.
PaintedTexts::Text textWith(const PaintedTexts& painted, const QString& part)
{
    const auto found = painted.containing(part);
    EXPECT_FALSE(found.empty()) << part.toStdString() << " in " << testing::PrintToString(painted.texts());
    return found.empty() ? PaintedTexts::Text {} : found.front();
}

// The stat row every card draws: a dot, the label after it, the value at the right end of the
// width the row is given.
TEST(SharedRows, AStatItemSpreadsLabelAndValueOverTheWidthItIsGiven)
{
    const QString label = QStringLiteral("用户");
    const QString value = QStringLiteral("12.5%");
    const qreal natural = CardCanvas::statItemWidth(label, value);
    const int height = static_cast<int>(std::ceil(CardCanvas::statItemHeight()));
    for (const qreal width : {natural, 200.0, 320.0}) {
        SCOPED_TRACE(width);
        const QRectF row(0, 0, width, height);
        const auto draw
            = [&](QPainter& painter) { CardCanvas::drawStatItem(painter, row, label, value, Qt::red); };
        QImage image(static_cast<int>(std::ceil(width)) + 20, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        draw(painter);
        painter.end();
        const auto [left, right] = inkColumns(image);
        EXPECT_LE(left, 1); // the dot
        EXPECT_GE(right, width - 3); // the value's last digit
        EXPECT_LT(right, width + 1);

        const PaintedTexts painted(image.size(), draw);
        EXPECT_NEAR(textWith(painted, label).box.left(), 5.5 + 4.5, 0.5);
        EXPECT_NEAR(textWith(painted, value).box.right(), width, 0.5);
    }
}

TEST(SharedRows, ANarrowStatItemKeepsItsValueWholeAndCutsItsLabel)
{
    const QString label = QStringLiteral("应用内存");
    const QString value = QStringLiteral("10.4 GB");
    const qreal width = CardCanvas::statItemWidth(label, value) - 12;
    const QRectF row(0, 0, width, CardCanvas::statItemHeight());
    const PaintedTexts painted(row.size().toSize() + QSize(20, 1),
        [&](QPainter& painter) { CardCanvas::drawStatItem(painter, row, label, value, Qt::red); });

    const PaintedTexts::Text shownValue = textWith(painted, QStringLiteral("GB"));
    EXPECT_EQ(shownValue.text, value);
    EXPECT_NEAR(shownValue.box.right(), width, 0.5);
    // The label, in as many runs as it has fonts, left of the value.
    QString shownLabel;
    qreal labelRight = 0;
    for (const PaintedTexts::Text& text : painted.texts()) {
        if (text.box.left() < shownValue.box.left()) {
            shownLabel += text.text;
            labelRight = std::max(labelRight, text.box.right());
        }
    }
    EXPECT_TRUE(shownLabel.startsWith(u'应')) << shownLabel.toStdString();
    EXPECT_TRUE(shownLabel.endsWith(QChar(0x2026))) << shownLabel.toStdString();
    // The spacer's 4 points stay between the two.
    EXPECT_LE(labelRight + 4, shownValue.box.left());
}

// The memory card's compact legend: per part a dot in the part's colour, then its label and short
// size as one text, the four spread over the content's width.
TEST(SharedRows, TheMemoryLegendSpreadsItsDotsAndTextsOverTheCard)
{
    DashboardRig rig;
    ASSERT_TRUE(rig.settings->compactDashboard());
    MemoryCardView card(*rig.store, *rig.settings);
    card.resize(338, 300);
    card.show();
    rig.sample();
    DashboardRig::settleLayouts();
    card.resize(338, card.sizeHint().height());
    ASSERT_TRUE(card.isExpanded());

    const PaintedTexts painted(card);
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    card.render(&image);
    const struct {
        const char16_t* label;
        PastelTone tone;
    } parts[] {{u"应用", PastelTone::purple}, {u"联动", PastelTone::orange}, {u"压缩", PastelTone::red},
        {u"缓存", PastelTone::green}};
    qreal previousLeft = 0;
    qreal line = -1;
    for (const auto& part : parts) {
        SCOPED_TRACE(QString::fromUtf16(part.label).toStdString());
        const QRectF box = textWith(painted, QString::fromUtf16(part.label)).box;
        EXPECT_GT(box.left(), previousLeft);
        previousLeft = box.left();
        if (line < 0)
            line = box.top();
        EXPECT_NEAR(box.top(), line, 0.5);
        // The dot's centre: 3.5 and half its 5.5 left of the text.
        const QColor dot
            = image.pixelColor(static_cast<int>(box.left() - 3.5 - 2.75), static_cast<int>(box.center().y()));
        const QColor expected = KestroTheme::colors(part.tone).fg;
        EXPECT_NEAR(dot.red(), expected.red(), 8);
        EXPECT_NEAR(dot.green(), expected.green(), 8);
        EXPECT_NEAR(dot.blue(), expected.blue(), 8);
    }
    // The first dot at the content's left edge, the last text ending at its right edge.
    const QRectF first = textWith(painted, QStringLiteral("应用")).box;
    EXPECT_NEAR(first.left(), MetricCardContainer::horizontalPadding + 5.5 + 3.5, 0.5);
    qreal lastRight = 0;
    for (const PaintedTexts::Text& text : painted.texts()) {
        if (std::abs(text.box.top() - line) < 1.5)
            lastRight = std::max(lastRight, text.box.right());
    }
    EXPECT_NEAR(lastRight, card.width() - MetricCardContainer::horizontalPadding, 0.5);
}

TEST(MotionCurves, TheSpringSettlesOnItsTargetWithoutVisibleOvershoot)
{
    EXPECT_EQ(MotionCurves::springPosition(0), 0);
    EXPECT_EQ(MotionCurves::springPosition(1), 1);
    qreal peak = 0;
    for (int i = 0; i <= 1000; ++i)
        peak = std::max(peak, MotionCurves::springPosition(i / 1000.0));
    EXPECT_LT(peak, 1.01);
    // Settled to within a thousandth just before the end, so the final jump is invisible.
    EXPECT_NEAR(MotionCurves::springPosition(0.999), 1, 0.001);
    // Half way after roughly a fifth of the duration, as a spring of 0.24 s response does.
    EXPECT_GT(MotionCurves::springPosition(0.25), 0.5);
    EXPECT_LT(MotionCurves::springPosition(0.1), 0.5);
}

} // namespace
