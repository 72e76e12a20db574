#include "views/theme/KestroTheme.h"

#include <QFontMetricsF>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A view lays its texts out with the font's own metrics and draws them on a widget or an image;
// the two must agree, or texts overrun the room measured for them.
TEST(KestroThemeFonts, TextsMeasureAsTheyAreDrawn)
{
    const QString text = QStringLiteral("运行 3小时 25分 Test CPU");
    QWidget widget;
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    for (const QFont& font : {KestroTheme::roundedFont(14.5, QFont::DemiBold),
             KestroTheme::roundedDigits(10.5, QFont::Medium), KestroTheme::systemFont(11, QFont::Normal)}) {
        const qreal measured = QFontMetricsF(font).horizontalAdvance(text);
        EXPECT_NEAR(QFontMetricsF(font, &widget).horizontalAdvance(text), measured, 0.5);
        EXPECT_NEAR(QFontMetricsF(font, &image).horizontalAdvance(text), measured, 0.5);
    }
}

} // namespace
