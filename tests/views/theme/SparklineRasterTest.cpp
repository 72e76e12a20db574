/*
 * Compares SparklineRaster with a picture of the same series made by QPainter's paths, gradients
 * and strokes, and checks that a series that cannot be drawn leaves just the track. The helpers
 * reference and raster take the same pixel size, scale, track and series, so their images can be
 * compared pixel by pixel. The comparison is by average and by share of outliers, because two
 * antialiasers do not agree on every edge.
 */
#include "views/theme/SparklineRaster.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Series = SparklineRaster::Series;

// The same picture through the raster engine's general paths: gradient areas, round-jointed
// strokes, in the order track, area, line, area, line.
QImage reference(QSize pixels, qreal scale, const QColor& track, const std::vector<Series>& series)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Points are in logical units, so the rectangle is the pixel size divided by the scale: 240 x
    // 60 at 2 gives 120 x 30.
    const QRectF rect(QPointF(0, 0), QSizeF(pixels) / scale);
    painter.fillRect(rect, track);
    for (const Series& s : series) {
        // front() needs at least one point, so the undrawable series of the last test must not be
        // passed to this helper.
        QPainterPath line(s.points.front());
        // The area starts and ends on the bottom edge, so closing it runs along that edge and not
        // across the curve.
        QPainterPath area(QPointF(s.points.front().x(), rect.bottom()));
        area.lineTo(s.points.front());
        for (const QPointF& p : s.points) {
            line.lineTo(p);
            area.lineTo(p);
        }
        area.lineTo(s.points.back().x(), rect.bottom());
        area.closeSubpath();
        // The gradient spans the whole picture, not the height of the curve, so opacity depends on
        // y alone: a low peak starts fainter than a high one.
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        QColor top = s.color, bottom = s.color;
        top.setAlphaF(static_cast<float>(s.topOpacity));
        bottom.setAlphaF(static_cast<float>(s.bottomOpacity));
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillPath(area, gradient);
        // Each line goes on top of its own area and below the next series' area, which tints it
        // where they overlap.
        painter.strokePath(line, QPen(s.color, s.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    return image;
}

QImage raster(QSize pixels, qreal scale, const QColor& track, const std::vector<Series>& series)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red); // every pixel must be drawn
    // The scale is passed on its own; the image keeps a device-pixel ratio of 1.
    SparklineRaster(image, scale).draw(track, series);
    return image;
}

// Gives a repeatable sine with an optional zigzag of the given strength. n must be at least 2,
// because the step divides by n - 1.
std::vector<QPointF> wave(int n, QSizeF size, double jitter)
{
    std::vector<QPointF> points;
    for (int i = 0; i < n; ++i) {
        const double v = 0.5 + 0.35 * std::sin(i / 7.0) + jitter * ((i * 7 % 11) / 11.0 - 0.5);
        // The margin of 3 takes up values just outside 0 to 1: with a jitter of 0.4, v can near
        // -0.05, which is y = 45 in a picture 46 high.
        points.emplace_back(i * size.width() / (n - 1), (size.height() - 3) - (size.height() - 6) * v);
    }
    return points;
}

// Antialiasing differs in detail; a wrong order, colour, width, gradient or clip does not.
TEST(SparklineRaster, DrawsWhatTheRasterEngineDraws)
{
    const QColor track(15, 23, 42, 17);
    const QColor blue(11, 142, 245);
    const QColor purple(108, 56, 245);
    // In each case the points span the pixel width divided by the scale, such as 300 / 1.5 = 200,
    // so the curves reach both side edges.
    const struct {
        const char* name;
        QSize pixels;
        qreal scale;
        std::vector<Series> series;
    } cases[] = {
        {"one smooth series at 2x", {240, 60}, 2, {{wave(60, {120, 30}, 0), blue, 0.22, 0.02, 1.7}}},
        {"two jagged series at 2x", {400, 92}, 2,
            {{wave(80, {200, 46}, 0.4), blue, 0.22, 0.02, 1.7},
                {wave(31, {200, 46}, 0.2), purple, 0.14, 0.02, 1.3}}},
        {"few points, steep", {300, 80}, 1.5,
            {{{{0, 50}, {40, 2}, {41, 50}, {120, 30}, {200, 50}}, blue, 0.22, 0.02, 1.7},
                {{{0, 10}, {200, 40}}, purple, 0.14, 0.02, 1.3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage expected = reference(c.pixels, c.scale, track, c.series);
        const QImage actual = raster(c.pixels, c.scale, track, c.series);
        double total = 0;
        int far = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb e = expected.pixel(x, y);
                const QRgb a = actual.pixel(x, y);
                // The worst channel counts, so an error in one colour is not diluted by the
                // others.
                const int d = std::max({std::abs(qRed(e) - qRed(a)), std::abs(qGreen(e) - qGreen(a)),
                    std::abs(qBlue(e) - qBlue(a)), std::abs(qAlpha(e) - qAlpha(a))});
                total += d;
                far += d > 40 ? 1 : 0;
            }
        }
        const int count = expected.width() * expected.height();
        // The average catches a faint error spread over the picture, such as a wrong opacity. The
        // outlier limit catches a small strong one, such as a misplaced line: of 240 x 60 = 14400
        // pixels, fewer than 72 may differ by more than 40.
        EXPECT_LT(total / count, 1.5);
        EXPECT_LT(far, count / 200);
    }
}

TEST(SparklineRaster, SkipsWhatCannotBeDrawn)
{
    const QColor track(0, 0, 0, 20);
    // A bad point drops the whole series: with x going back, the valid stretch from 0 to 50 must
    // not appear either.
    const struct {
        const char* name;
        std::vector<QPointF> points;
    } cases[] = {
        {"no points", {}},
        {"one point", {{5, 5}}},
        {"x going back", {{0, 5}, {50, 10}, {20, 5}}},
        {"far out", {{0, 5}, {1e9, 5}}},
        {"not a number", {{0, 5}, {qQNaN(), 5}}},
    };
    for (const auto& c : cases) {
        const QImage image = raster({100, 20}, 1, track, {{c.points, Qt::blue, 0.22, 0.02, 1.7}});
        // pixel() returns the stored, premultiplied value for this format. The track is
        // translucent, yet no red from raster's fill may show, so the track must replace the
        // pixels and not blend over them.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), qPremultiply(track.rgba())) << c.name << " " << x << "," << y;
    }
}

} // namespace
