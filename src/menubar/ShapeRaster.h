#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <cstdint>

// Anti-aliased circles, arcs, rounded rectangles and stroked lines, drawn straight into a
// premultiplied image from their distance fields. The raster engine's stroker and scan converter
// spend over ten microseconds on one small ring; the distance of a pixel's centre to these
// shapes is a handful of operations, and only the pixels near an edge need it. Coverage is the
// share of a pixel-wide box across the edge, which comes to the shape's exact area.
//
// Coordinates are the image's logical ones (device pixels divided by its pixel ratio), y down;
// angles in degrees, counter-clockwise as seen, as QPainterPath counts them. The image's pixels
// are written while a QPainter may be open on it: neither copies the pixels, so the two see one
// buffer. The image must stay alive and unshared while this is used.
class ShapeRaster {
public:
    enum class Blend {
        source, // the colour, covering what is there by the coverage
        sourceOver, // the colour over what is there
        destinationOver, // the colour under what is there
    };

    explicit ShapeRaster(QImage& image);

    void fillCircle(QPointF center, qreal radius, const QColor& color, Blend blend);
    void strokeCircle(QPointF center, qreal radius, qreal width, const QColor& color, Blend blend);
    // An arc with round caps; a sweep of a full turn or more is a circle.
    void strokeArc(QPointF center, qreal radius, qreal startDegrees, qreal sweepDegrees, qreal width,
        const QColor& color, Blend blend);
    // The radius is held to half the shorter side.
    void fillRoundedRect(const QRectF& rect, qreal radius, const QColor& color, Blend blend);
    void strokeRoundedRect(const QRectF& rect, qreal radius, qreal width, const QColor& color, Blend blend);
    // Every subpath of `path`, its curves followed within a tenth of a device pixel, with round
    // joins and flat or round caps on open ends. Where the subpaths cross, the colour is put on
    // once.
    void strokePath(
        const QPainterPath& path, qreal width, Qt::PenCapStyle cap, const QColor& color, Blend blend);

    // A premultiplied pixel times a / 255, in each of its four 8-bit channels at once.
    static constexpr uint32_t byteMul(uint32_t x, uint32_t a)
    {
        uint32_t t = (x & 0xff00ffU) * a;
        t = (t + ((t >> 8) & 0xff00ffU) + 0x800080U) >> 8;
        t &= 0xff00ffU;
        x = ((x >> 8) & 0xff00ffU) * a;
        x = x + ((x >> 8) & 0xff00ffU) + 0x800080U;
        x &= 0xff00ff00U;
        return x | t;
    }

private:
    uint8_t* m_bits = nullptr;
    qsizetype m_bytesPerLine = 0;
    int m_width = 0;
    int m_height = 0;
    float m_scale = 1;
};
