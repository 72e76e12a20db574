/*
 * Checks that symbols looked up by name are drawn as ink of the colour asked for, centred and
 * inside the box given, and that unknown names and unusable boxes draw nothing. Tests paint on a
 * transparent canvas and read pixels back, so any alpha above zero is the symbol's own. Boxes are
 * in logical units while pixels are read in device units, which matters where the canvas has a
 * ratio of 2.
 */
#include "views/theme/SymbolImage.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Counts pixels more than half covered, so faint antialiased edges are not taken for ink.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return count;
}

QImage canvas(int side, qreal dpr)
{
    // The side is in logical units: 40 at ratio 2 makes an image of 80 x 80 pixels.
    QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

// A wrong file name in the table or a file missing from the resource draws nothing.
TEST(SymbolImage, EveryMappedSymbolDrawsInkInItsBox)
{
    const QStringList names = SymbolImage::names();
    // Without a lower bound, an empty list would skip the loop and pass.
    ASSERT_GE(names.size(), 50);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(SymbolImage::has(name));
        QImage image = canvas(40, 2);
        QPainter painter(&image);
        SymbolImage::paint(painter, QRectF(10, 10, 20, 20), name, QColor(11, 142, 245));
        painter.end();
        EXPECT_GT(opaquePixels(image), 20);
        // Nothing outside the box.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // At ratio 2 the box from 10 to 30 covers pixels 20 to 59; the limits of 19 and 61
                // leave a little room for antialiased edges.
                if (x < 19 || x > 61 || y < 19 || y > 61) {
                    ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
                }
            }
        }
    }
}

TEST(SymbolImage, DrawsInTheColourAskedFor)
{
    for (const QColor& color : {QColor(Qt::white), QColor(238, 78, 58), QColor(108, 56, 245)}) {
        QImage image = canvas(24, 1);
        QPainter painter(&image);
        SymbolImage::paint(painter, QRectF(0, 0, 24, 24), QStringLiteral("checkmark.circle.fill"), color);
        painter.end();
        const QColor centre = image.pixelColor(12, 5); // on the filled disc, above the tick
        EXPECT_EQ(centre.alpha(), 255);
        EXPECT_EQ(centre.rgb(), color.rgb());
    }
}

TEST(SymbolImage, UnknownNamesAndEmptyBoxesDrawNothing)
{
    EXPECT_FALSE(SymbolImage::has(QStringLiteral("no.such.symbol")));
    EXPECT_FALSE(SymbolImage::has(QString()));
    // The last four cases use a mapped name, so only the box can be the reason that nothing is
    // drawn: no width, negative sides, NaN, or infinite sides.
    const struct {
        QString name;
        QRectF box;
    } cases[] = {
        {QStringLiteral("no.such.symbol"), QRectF(0, 0, 24, 24)},
        {QStringLiteral("pin.fill"), QRectF(0, 0, 0, 24)},
        {QStringLiteral("pin.fill"), QRectF(0, 0, -5, -5)},
        {QStringLiteral("pin.fill"), QRectF(qQNaN(), 0, 24, 24)},
        {QStringLiteral("pin.fill"), QRectF(0, 0, qInf(), qInf())},
    };
    for (const auto& c : cases) {
        QImage image = canvas(24, 1);
        QPainter painter(&image);
        SymbolImage::paint(painter, c.box, c.name, Qt::black);
        painter.end();
        EXPECT_EQ(opaquePixels(image), 0) << c.name.toStdString();
    }
}

TEST(SymbolImage, FitsTheShorterSideCentred)
{
    QImage image = canvas(60, 1);
    QPainter painter(&image);
    // A wide box: the symbol is a 20-pt square in its middle.
    SymbolImage::paint(painter, QRectF(0, 20, 60, 20), QStringLiteral("circle.circle.fill"), Qt::black);
    painter.end();
    // Grows from an empty rectangle, one pixel at a time, to the bounds of everything drawn, faint
    // edges included.
    QRect ink;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
    // The icons keep 2 of 24 units free around their drawing.
    EXPECT_NEAR(ink.center().x(), 29.5, 1);
    EXPECT_NEAR(ink.center().y(), 29.5, 1);
    // The drawing fills 20 of 24 units, so a 20-point square holds ink about 16.7 wide.
    EXPECT_NEAR(ink.width(), 20 * 20.0 / 24.0, 1.5);
}

TEST(SymbolImage, BoxForAFontSizeMakesTheDrawingAsTallAsTheFont)
{
    // The box is the font size times 24 / 20, which makes up for that free border: 10 needs a box
    // of 12 for a drawing 10 high.
    EXPECT_DOUBLE_EQ(SymbolImage::sideForFontSize(10), 12);
    EXPECT_DOUBLE_EQ(SymbolImage::sideForFontSize(11), 13.2);
}

} // namespace
