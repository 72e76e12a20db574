#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

#include <vector>

// The sparkline's pixels, drawn straight into a premultiplied image of device pixels: the track,
// then each series' gradient area and its line in order (so the first series' line lies under the
// second series' area). The raster engine strokes and scan-converts a
// polyline of a few hundred points as a general path and takes milliseconds; here each series is
// a graph over x (its points' x never decreases), so a pixel column meets only the few segments
// above it, and the areas are whole columns whose colour depends on the row alone.
//
// Points are in the image's logical coordinates (device pixels divided by `scale`), y down.
class SparklineRaster {
public:
    struct Series {
        std::vector<QPointF> points;
        QColor color;
        // The area's opacity at the image's top edge; it fades to `bottomOpacity` at the bottom edge.
        qreal topOpacity = 0;
        qreal bottomOpacity = 0;
        qreal lineWidth = 1;
    };

    SparklineRaster(QImage& image, qreal scale);

    // Fills the whole image. At most two series are drawn; a series with fewer than two points,
    // points out of x order or too far out to index is left out.
    void draw(const QColor& track, const std::vector<Series>& series);

private:
    struct Prepared;

    void fillAreas(const std::vector<Prepared>& series);
    // The line of series `index`; unless it is the last, the next series' area goes over it.
    template<bool last> void strokeLine(const std::vector<Prepared>& series, size_t index);
    // The track with every area over it as far as each covers the pixel.
    uint32_t areasAt(const std::vector<Prepared>& series, int px, int py) const;

    QImage& m_image;
    int m_width;
    int m_height;
    float m_scale;
    uint32_t m_track = 0;
};
