#include "views/theme/RoundedPlate.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The plate on a background, and the painter's own fill of the same, at the same place.
struct Drawn {
    QImage plate;
    QImage fill;
};

Drawn draw(qreal dpr, const QRectF& rect, qreal radius, const QColor& color, const QPointF& translation = {})
{
    Drawn drawn;
    for (QImage* image : {&drawn.plate, &drawn.fill}) {
        *image = QImage(QSize(120, 80) * dpr, QImage::Format_ARGB32_Premultiplied);
        image->setDevicePixelRatio(dpr);
        image->fill(QColor(40, 90, 160));
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(translation);
        if (image == &drawn.plate) {
            RoundedPlate::fill(painter, rect, radius, color);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawRoundedRect(rect, radius, radius);
        }
    }
    return drawn;
}

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int d :
                {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)})
                largest = std::max(largest, std::abs(d));
        }
    }
    return largest;
}

// The copy is the fill, to a few levels of a channel (the two blend at their own rounding): on whole and
// split pixels, at the screens' ratios, opaque and translucent, taken again from the plates kept and after a
// translation of the painter.
TEST(RoundedPlate, IsThePaintersOwnFillPixelForPixel)
{
    struct Case {
        const char* name;
        qreal dpr;
        QRectF rect;
        qreal radius;
        QColor color;
        QPointF translation;
    };
    const Case cases[] = {
        {"whole pixels", 1, {10, 10, 90, 30}, 9.5, QColor(240, 240, 245), {}},
        {"split pixels", 1, {10.3, 12.7, 90.4, 29.6}, 9.5, QColor(240, 240, 245), {}},
        {"translucent", 1, {4.5, 6.25, 100, 50}, 14, QColor(255, 255, 255, 30), {}},
        {"twice the pixels", 2, {10.3, 12.7, 90.4, 29.6}, 8, QColor(20, 20, 20, 200), {}},
        {"one and a half", 1.5, {7.1, 3.9, 80, 40}, 6, QColor(200, 30, 30), {}},
        {"translated", 2, {0, 0, 50, 20}, 7, QColor(30, 200, 30, 128), {13.25, 40.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) {
            const Drawn drawn = draw(c.dpr, c.rect, c.radius, c.color, c.translation);
            EXPECT_LE(largestDifference(drawn.plate, drawn.fill), 3) << "round " << round;
            EXPECT_GT(largestDifference(drawn.fill, draw(c.dpr, {}, 0, c.color).fill), 20);
        }
    }
}

// A rotated painter, or one without antialiasing, gets the painter's own fill.
TEST(RoundedPlate, AnyOtherPainterFillsDirectly)
{
    for (const bool rotated : {true, false}) {
        QImage plate(100, 100, QImage::Format_ARGB32_Premultiplied);
        QImage fill(100, 100, QImage::Format_ARGB32_Premultiplied);
        for (QImage* image : {&plate, &fill}) {
            image->fill(Qt::white);
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing, rotated);
            if (rotated)
                painter.rotate(20);
            const QRectF rect(30, 10, 50, 30);
            if (image == &plate) {
                RoundedPlate::fill(painter, rect, 8, Qt::red);
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::red);
                painter.drawRoundedRect(rect, 8, 8);
            }
        }
        EXPECT_EQ(plate, fill) << rotated;
    }
}

} // namespace
