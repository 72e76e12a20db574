#include "views/theme/KestroTheme.h"

#include "menubar/StatusItemRenderer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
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

// Names that come from outside may hold emoji: the rounded faces fall back to the colour emoji
// face for them, where they were empty boxes.
TEST(KestroThemeFonts, EmojiAreDrawnInColour)
{
    // The windows' face and the status images' face, each drawn as it is drawn.
    for (const QFont& font : {KestroTheme::roundedFont(24, QFont::Medium),
             StatusItemRenderer::roundedFont(24, QFont::DemiBold, false)}) {
        SCOPED_TRACE(font.family().toStdString());
        QImage image(80, 50, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("\U0001F600"));
        }
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                coloured += QColor(image.pixel(x, y)).hsvSaturation() > 120 ? 1 : 0;
        }
        EXPECT_GT(coloured, 100) << "a grinning face in colour, not a box in the pen's black";
    }
}

} // namespace
