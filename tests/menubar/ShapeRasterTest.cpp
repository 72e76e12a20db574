/*
 * Tests the drawing of shapes into a QImage in three ways: against QPainter drawing the same
 * geometry, by the colour each blend leaves inside a shape, and with shapes that pass the image's
 * edge or have unusable measures. All tests draw on the same small canvas with two pixels to a
 * point. Shapes are therefore given in points, while pixels are read at doubled coordinates.
 */
#include "menubar/ShapeRaster.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using Blend = ShapeRaster::Blend;

// 120 by 44 pixels at ratio 2 make 60 by 22 points, so the point (30, 11) used by the tests is the
// centre, at pixel (60, 22).
QImage blank(QColor fill = Qt::transparent)
{
    QImage image(120, 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    image.setDevicePixelRatio(2);
    return image;
}

struct Difference {
    int largest = 0; // of one pixel's alpha
    double totalShare = 0; // the summed differences against the summed coverage
};

// The images must be of equal size, and the reference goes second because only its alpha is summed
// as coverage. A single pixel of 200 against 190 gives a largest difference of 10 and a share of
// 10 / 190, about 0.053.
Difference alphaDifference(const QImage& a, const QImage& b)
{
    Difference d;
    double total = 0;
    double covered = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int da = qAlpha(a.pixel(x, y));
            const int db = qAlpha(b.pixel(x, y));
            d.largest = std::max(d.largest, std::abs(da - db));
            total += std::abs(da - db);
            covered += db;
        }
    }
    // An empty reference gives a share of 0 instead of a division by zero; stray pixels then show
    // only in the largest difference.
    d.totalShare = covered > 0 ? total / covered : 0;
    return d;
}

// Both functions must draw the same geometry, each on its own blank image. An area left at 0 skips
// the area check.
struct ShapeCase {
    std::string name;
    std::function<void(ShapeRaster&)> ours;
    std::function<void(QPainter&)> reference;
    double area = 0; // the exact area in square points, where it is simply had
};

// A band `width` wide along an arc, with its two round caps.
double arcArea(double radius, double sweepDegrees, double width)
{
    // The band is its centre line's length times its width, and the two half-disc caps add one
    // disc of that diameter. Radius 8.4, 292 degrees and width 1.9 give about 81.3 + 2.8 = 84.2
    // square points. The absolute value admits clockwise sweeps, which are negative.
    return std::abs(sweepDegrees) * M_PI / 180 * radius * width + M_PI * width * width / 4;
}

// Summed alpha over 255 is the area in pixels, partly covered ones included. Dividing by the
// squared ratio turns it into square points: 400 full pixels at ratio 2 are 100.
double inkOf(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y)) / 255.0;
    return sum / (image.devicePixelRatio() * image.devicePixelRatio());
}

QPen pen(qreal width, Qt::PenCapStyle cap = Qt::FlatCap, Qt::PenJoinStyle join = Qt::MiterJoin)
{
    return QPen(Qt::white, width, Qt::SolidLine, cap, join);
}

QPainterPath arcPath(QPointF c, qreal r, qreal start, qreal sweep)
{
    QPainterPath path;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Without this move, arcTo would first draw a line from the path's origin to the start of the
    // arc. Angles are in degrees, counter-clockwise from three o'clock.
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    return path;
}

// Every shape against the raster engine drawing the same geometry: the edges may differ by the
// two anti-aliasing methods, the ink barely; and where the area is simply had, the ink is it.
TEST(ShapeRaster, ShapesCoverWhatTheRasterEngineCovers)
{
    const QPointF c(30, 11);
    QPainterPath blades;
    blades.moveTo(40, 11);
    blades.cubicTo(42, 4, 48, 4, 50, 9);
    blades.cubicTo(49, 12, 44, 12, 40, 11);
    // Closing joins the end to the start, so the stroke has a join there and no caps.
    blades.closeSubpath();
    QPainterPath zigzag;
    zigzag.moveTo(5, 18);
    zigzag.lineTo(20, 4);
    zigzag.lineTo(35, 17);
    zigzag.lineTo(50, 6);
    // The functions hold the centre and both paths by reference, which works because they run
    // before this test returns.
    const std::vector<ShapeCase> cases {
        {"disc", [&](ShapeRaster& s) { s.fillCircle(c, 7.3, Qt::white, Blend::source); },
            [&](QPainter& p) {
                QPainterPath path;
                path.addEllipse(c, 7.3, 7.3);
                p.fillPath(path, Qt::white);
            },
            M_PI * 7.3 * 7.3},
        {"ring", [&](ShapeRaster& s) { s.strokeCircle(c, 8.4, 1.75, Qt::white, Blend::source); },
            [&](QPainter& p) {
                // The ring's exact area is its centre line's length times the width, 2π × 8.4 ×
                // 1.75, about 92.4 square points.
                QPainterPath path;
                path.addEllipse(c, 8.4, 8.4);
                p.strokePath(path, pen(1.75));
            },
            2 * M_PI * 8.4 * 1.75},
        {"clockwise arc",
            [&](ShapeRaster& s) { s.strokeArc(c, 8.4, 236, -292, 1.9, Qt::white, Blend::source); },
            [&](QPainter& p) { p.strokePath(arcPath(c, 8.4, 236, -292), pen(1.9, Qt::RoundCap)); },
            arcArea(8.4, 292, 1.9)},
        {"short arc", [&](ShapeRaster& s) { s.strokeArc(c, 8.4, 90, -21.6, 1.9, Qt::white, Blend::source); },
            [&](QPainter& p) { p.strokePath(arcPath(c, 8.4, 90, -21.6), pen(1.9, Qt::RoundCap)); },
            arcArea(8.4, 21.6, 1.9)},
        {"counter-clockwise arc",
            [&](ShapeRaster& s) { s.strokeArc(c, 7.2, 10, 200, 2.2, Qt::white, Blend::source); },
            [&](QPainter& p) { p.strokePath(arcPath(c, 7.2, 10, 200), pen(2.2, Qt::RoundCap)); },
            arcArea(7.2, 200, 2.2)},
        {"rounded rectangle",
            [&](ShapeRaster& s) {
                // The area expected for this shape is the full rectangle, 340, less what rounding
                // takes off the four corners, (4 − π) × 3.8², about 12.4, which leaves some 327.6
                // square points.
                s.fillRoundedRect({10, 4, 25, 13.6}, 3.8, Qt::white, Blend::source);
            },
            [&](QPainter& p) {
                QPainterPath path;
                path.addRoundedRect({10, 4, 25, 13.6}, 3.8, 3.8);
                p.fillPath(path, Qt::white);
            },
            25 * 13.6 - (4 - M_PI) * 3.8 * 3.8},
        {"rounded outline",
            [&](ShapeRaster& s) {
                s.strokeRoundedRect({10, 4, 25, 13.6}, 3.8, 1.35, Qt::white, Blend::source);
            },
            [&](QPainter& p) {
                QPainterPath path;
                path.addRoundedRect({10, 4, 25, 13.6}, 3.8, 3.8);
                p.strokePath(path, pen(1.35));
            }},
        {"thin capsule outline",
            [&](ShapeRaster& s) {
                // The stroke is one pixel wide and centred on a pixel boundary: x = 0.5 is pixel
                // position 1, so the left side covers 0.5 to 1.5 and fills two columns by half.
                // This puts the edge handling of thin lines to the test.
                s.strokeRoundedRect({0.5, 1.5, 59, 19}, 5.5, 0.5, Qt::white, Blend::source);
            },
            [&](QPainter& p) {
                QPainterPath path;
                path.addRoundedRect({0.5, 1.5, 59, 19}, 5.5, 5.5);
                p.strokePath(path, pen(0.5));
            }},
        {"round-capped lines",
            [&](ShapeRaster& s) { s.strokePath(zigzag, 1.48, Qt::RoundCap, Qt::white, Blend::source); },
            [&](QPainter& p) { p.strokePath(zigzag, pen(1.48, Qt::RoundCap, Qt::RoundJoin)); }},
        {"flat-capped lines",
            [&](ShapeRaster& s) { s.strokePath(zigzag, 1.2, Qt::FlatCap, Qt::white, Blend::source); },
            [&](QPainter& p) { p.strokePath(zigzag, pen(1.2, Qt::FlatCap, Qt::RoundJoin)); }},
        {"closed curve",
            [&](ShapeRaster& s) { s.strokePath(blades, 1, Qt::FlatCap, Qt::white, Blend::source); },
            [&](QPainter& p) { p.strokePath(blades, pen(1, Qt::FlatCap, Qt::RoundJoin)); }},
    };
    for (const ShapeCase& shape : cases) {
        SCOPED_TRACE(shape.name);
        QImage ours = blank();
        ShapeRaster raster(ours);
        // The image is read below while the raster still exists, so a shape must be in the image
        // as soon as its call returns.
        shape.ours(raster);
        QImage reference = blank();
        QPainter painter(&reference);
        painter.setRenderHint(QPainter::Antialiasing);
        shape.reference(painter);
        painter.end();
        const Difference d = alphaDifference(ours, reference);
        // Distance-field coverage misses up to a third of a pixel in the inner corner of a sharp
        // turn; the raster engine's curved strokes come out a few hundredths thin.
        EXPECT_LE(d.largest, 100);
        // The summed difference may reach 6 percent of the reference's coverage, which catches a
        // stroke that is slightly wrong all along without any pixel standing out.
        EXPECT_LT(d.totalShare, 0.06);
        // One percent is allowed: for the disc of radius 7.3, about 167.4 square points, that is
        // about 1.7 either way.
        if (shape.area > 0) {
            EXPECT_NEAR(inkOf(ours), shape.area, shape.area * 0.01);
        }
    }
}

QRgb pixelAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y);
}

// Inside a shape, each blend gives the colour over, under or instead of what is there.
TEST(ShapeRaster, BlendsOverUnderAndInstead)
{
    const QColor halfRed(255, 0, 0, 128);
    const QPointF c(30, 11);
    struct Row {
        Blend blend;
        QColor color;
        QColor under;
        // Premultiplied, as the image stores its pixels.
        QRgb expected;
    };
    // Half red has alpha 128, so over opaque blue it leaves 127 of the blue. Under blue of alpha
    // 128 it only gets the remaining 127 / 255 of its own 128, about 64, and the alpha becomes
    // 192. A transparent colour changes nothing when laid over, but clears the pixel when it
    // replaces.
    const std::vector<Row> rows {
        {Blend::source, halfRed, Qt::blue, qPremultiply(qRgba(255, 0, 0, 128))},
        {Blend::sourceOver, halfRed, Qt::blue, qRgba(128, 0, 127, 255)},
        {Blend::destinationOver, halfRed, QColor(0, 0, 255, 128), qRgba(64, 0, 128, 192)},
        {Blend::sourceOver, Qt::transparent, Qt::blue, qRgba(0, 0, 255, 255)},
        {Blend::source, Qt::transparent, Qt::blue, 0},
    };
    for (const Row& row : rows) {
        QImage image = blank(row.under);
        ShapeRaster(image).fillCircle(c, 6, row.color, row.blend);
        // This is the circle's centre. With a radius of 12 pixels the pixel is fully covered, so
        // no edge softening mixes into the colour, while the pixel 20 rows higher, read below,
        // lies well outside.
        const QRgb got = pixelAt(image, 60, 22);
        // Alpha, red, green and blue are compared one by one, each with a tolerance of 1 for
        // rounding.
        for (const int shift : {24, 16, 8, 0})
            EXPECT_NEAR(
                static_cast<int>((got >> shift) & 0xff), static_cast<int>((row.expected >> shift) & 0xff), 1)
                << static_cast<int>(row.blend) << " channel " << shift;
        // Beyond the edge nothing changes.
        EXPECT_EQ(pixelAt(image, 60, 2), qPremultiply(row.under.rgba()));
    }
}

// Shapes reaching past the image, or given no real number, draw what falls inside and nothing
// else (the address sanitiser watches every write).
TEST(ShapeRaster, ShapesOutsideOrUnmeasurableStayInTheImage)
{
    constexpr qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    constexpr qreal inf = std::numeric_limits<qreal>::infinity();
    QImage image = blank();
    ShapeRaster raster(image);
    raster.fillCircle({-3, 11}, 8, Qt::white, Blend::source);
    raster.strokeArc({118, 21}, 9, 0, 300, 3, Qt::white, Blend::sourceOver);
    // Covers the whole canvas and far beyond it, so it has to be clipped on all four sides.
    raster.fillRoundedRect({-50, -50, 300, 300}, 5, Qt::white, Blend::destinationOver);
    raster.strokeRoundedRect({100, 15, 40, 40}, 2, 1, Qt::white, Blend::source);
    QPainterPath line;
    line.moveTo(-10, -10);
    line.lineTo(200, 60);
    raster.strokePath(line, 2, Qt::RoundCap, Qt::white, Blend::source);
    // This pixel is the point (0, 11), about 3 points from the centre of the first circle and also
    // under the large rectangle, so it must be opaque.
    EXPECT_EQ(qAlpha(image.pixel(0, 22)), 255);

    // Everything drawn here must leave no trace: values that are not finite, a negative radius, an
    // empty path, and finite values so large that converting them to int would be undefined.
    QImage untouched = blank();
    ShapeRaster none(untouched);
    none.fillCircle({nan, 11}, 5, Qt::white, Blend::source);
    none.fillCircle({30, 11}, inf, Qt::white, Blend::source);
    none.fillCircle({1e20, -1e20}, 5, Qt::white, Blend::source);
    // This rectangle starts inside the image, yet its width makes it draw nothing, where the
    // 300-point one above is clipped and drawn.
    none.fillRoundedRect({10, 10, 1e30, 5}, 2, Qt::white, Blend::source);
    none.strokeArc({30, 11}, 8, nan, 90, 2, Qt::white, Blend::source);
    none.strokeArc({30, 11}, 8, 0, inf, 2, Qt::white, Blend::source);
    none.strokeCircle({30, 11}, -4, 2, Qt::white, Blend::source);
    none.fillRoundedRect({10, 10, nan, 5}, 2, Qt::white, Blend::source);
    none.strokeRoundedRect({10, 10, 5, 5}, 2, nan, Qt::white, Blend::source);
    QPainterPath broken;
    broken.moveTo(nan, 3);
    broken.lineTo(10, inf);
    none.strokePath(broken, 2, Qt::RoundCap, Qt::white, Blend::source);
    // The line between these ends would cross the canvas at y = 3, but with ends this far off it
    // must be dropped whole.
    QPainterPath far;
    far.moveTo(1e20, 3);
    far.lineTo(-1e20, 3);
    none.strokePath(far, 2, Qt::RoundCap, Qt::white, Blend::source);
    none.strokePath(QPainterPath(), 2, Qt::RoundCap, Qt::white, Blend::source);
    // Compared with a fresh canvas, so one changed pixel anywhere fails the test.
    EXPECT_EQ(untouched, blank());
}

} // namespace
