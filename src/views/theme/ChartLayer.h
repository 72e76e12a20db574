#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <cstdint>
#include <vector>

// A transparent scratch image of device pixels under a rectangle of a painter, for charts that
// draw their shapes straight into pixels and put them on the painter's device in one copy: the
// raster engine flattens and scan-converts every rounded corner as a general path, several
// microseconds each. Where the painter only scales evenly, the layer covers whole device pixels
// (its corner moves by under half a pixel) and is copied unscaled. The pixels are reused from
// layer to layer, so drawing allocates nothing. Main thread only.
class ChartLayer {
public:
    // What the pixels hold at first: transparent, or whatever the last layer left, for a chart
    // that draws every pixel itself.
    enum class Start { transparent, undefined };

    // A null layer when `rect` is empty or not finite.
    ChartLayer(const QPainter& painter, const QRectF& rect, Start start = Start::transparent);
    ~ChartLayer();
    ChartLayer(const ChartLayer&) = delete;
    ChartLayer& operator=(const ChartLayer&) = delete;

    bool isNull() const { return m_image.isNull(); }
    // Premultiplied ARGB, its device-pixel ratio the layer's scale; logical coordinates start at
    // its top-left corner.
    QImage& image() { return m_image; }
    qreal scale() const { return m_scale; }
    // The layer's size in the painter's logical units.
    QSizeF size() const { return m_target.size(); }

    // Multiplies every pixel by its share of a rounded rectangle filling the layer, as a clip
    // path of that shape would.
    void clipToRoundedRect(qreal radius);

    void drawTo(QPainter& painter) const;

private:
    QImage m_image;
    QRectF m_target;
    qreal m_scale = 1;
    bool m_exact = false;
    std::vector<uint32_t>* m_pixels = nullptr;
    std::vector<uint32_t> m_own;
};
