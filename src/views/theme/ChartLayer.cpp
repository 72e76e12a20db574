/*
 * Turns a painter's rectangle into a pixel buffer and later copies that buffer back to the
 * painter. The constructor reads the painter's device transform, picks a pixel size and scale, and
 * wraps an image around pixels that are either shared or the layer's own. A chart then draws into
 * the image, may clip its corners, and ends with drawTo. The shared pixels stay claimed until the
 * layer that took them is destroyed.
 */
#include "views/theme/ChartLayer.h"

#include "menubar/ShapeRaster.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Larger layers are drawn scaled up; no chart comes near this.
constexpr int largestSide = 4096;

// The reused pixels, and whether a layer holds them now (a layer made while another is alive
// gets pixels of its own).
struct Shared {
    std::vector<uint32_t> pixels;
    bool taken = false;
};

Shared& shared()
{
    // Lives as long as the program and has no lock, which is why layers belong to one thread.
    static Shared pool;
    return pool;
}

constexpr auto byteMul = ShapeRaster::byteMul;

} // namespace

ChartLayer::ChartLayer(const QPainter& painter, const QRectF& rect, Start start)
{
    if (!(std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
            && std::isfinite(rect.height()))
        || rect.isEmpty())
        return;
    const QTransform device = painter.deviceTransform();
    // Exact means no rotation, shear or mirroring and the same scale both ways, so one image pixel
    // can fall on one device pixel.
    m_exact = device.type() <= QTransform::TxScale && device.m11() > 0
        && qFuzzyCompare(device.m11(), device.m22());
    // The lengths of the transformed unit vectors; the longer one keeps detail when the axes are
    // scaled differently.
    m_scale = std::max(std::hypot(device.m11(), device.m12()), std::hypot(device.m21(), device.m22()));
    if (!std::isfinite(m_scale) || !(m_scale > 0))
        return;
    QSize pixels;
    m_target = rect;
    if (m_exact) {
        const QRectF mapped = device.mapRect(rect);
        // Both corners are rounded rather than the size, so the edges land on whole device pixels.
        // At scale 1.5, a rectangle from x 10 with width 21 maps to 15…46.5, becomes 15…47, and
        // gets 32 pixels.
        const QPointF topLeft(std::round(mapped.left()), std::round(mapped.top()));
        const QPointF bottomRight(std::round(mapped.right()), std::round(mapped.bottom()));
        if (!(std::abs(topLeft.x()) < 1e9 && std::abs(topLeft.y()) < 1e9 && std::abs(bottomRight.x()) < 1e9
                && std::abs(bottomRight.y()) < 1e9))
            return;
        const QSizeF extent(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y());
        if (extent.width() > largestSide || extent.height() > largestSide)
            m_exact = false;
        else
            pixels = extent.toSize();
        // Mapped back to logical units, so that drawing the image here lands on the rounded device
        // pixels again.
        m_target = QRectF(device.inverted().map(topLeft), extent / m_scale);
    }
    if (!m_exact) {
        // Any other transform: a layer at the painter's largest scale, drawn smoothly scaled.
        m_scale = std::min({m_scale, largestSide / m_target.width(), largestSide / m_target.height()});
        pixels = QSize(static_cast<int>(std::ceil(m_target.width() * m_scale)),
            static_cast<int>(std::ceil(m_target.height() * m_scale)));
    }
    if (pixels.isEmpty())
        return;

    const size_t count = static_cast<size_t>(pixels.width()) * static_cast<size_t>(pixels.height());
    Shared& pool = shared();
    // A nested layer must not draw into pixels another layer still holds, so it falls back to its
    // own vector.
    m_pixels = pool.taken ? &m_own : &pool.pixels;
    pool.taken = true;
    // The vector only grows; a smaller layer uses the front of it.
    if (m_pixels->size() < count)
        m_pixels->resize(count);
    // The image borrows this memory without owning it, so it is valid only while the layer lives
    // and the vector is not resized.
    m_image = QImage(reinterpret_cast<uchar*>(m_pixels->data()), pixels.width(), pixels.height(),
        static_cast<qsizetype>(pixels.width()) * 4, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(m_scale);
    if (start == Start::transparent)
        m_image.fill(Qt::transparent);
}

ChartLayer::~ChartLayer()
{
    // Only the holder of the shared pixels gives them back; a nested or null layer leaves the flag
    // alone.
    if (m_pixels == &shared().pixels)
        shared().taken = false;
}

void ChartLayer::clipToRoundedRect(qreal radius)
{
    const int width = m_image.width();
    const int height = m_image.height();
    const float r = std::min({static_cast<float>(radius * m_scale), static_cast<float>(width) / 2,
        static_cast<float>(height) / 2});
    if (isNull() || !(r > 0))
        return;
    uint32_t* const bits = reinterpret_cast<uint32_t*>(m_image.bits());
    const qsizetype stride = m_image.bytesPerLine() / 4;
    const auto at = [bits, stride](int x, int y) -> uint32_t& { return bits[y * stride + x]; };
    const int side = static_cast<int>(std::ceil(r));
    for (int dy = 0; dy < side; ++dy) {
        for (int dx = 0; dx < side; ++dx) {
            // This pixel's centre from the corner circle's centre, measured inwards from the
            // top-left corner; the other three corners mirror it.
            const float ux = r - (static_cast<float>(dx) + 0.5F);
            const float uy = r - (static_cast<float>(dy) + 0.5F);
            // Such a pixel lies past the corner's quarter circle and keeps its full value. As r is
            // at most half of each side, this also keeps the four mirrored corners from
            // overlapping.
            if (ux <= 0 || uy <= 0)
                continue;
            // Coverage falls from 1 to 0 over one pixel across the arc. With r 10, pixel (2, 3) is
            // 9.92 from the centre, so its share is 0.575 and its cover 147.
            const float share = std::min(std::max(r + 0.5F - std::sqrt(ux * ux + uy * uy), 0.0F), 1.0F);
            const auto cover = static_cast<uint32_t>(static_cast<int>(share * 255.0F + 0.5F));
            if (cover == 255)
                continue;
            const int right = width - 1 - dx;
            const int bottom = height - 1 - dy;
            at(dx, dy) = byteMul(at(dx, dy), cover);
            if (right != dx)
                at(right, dy) = byteMul(at(right, dy), cover);
            if (bottom != dy) {
                at(dx, bottom) = byteMul(at(dx, bottom), cover);
                if (right != dx)
                    at(right, bottom) = byteMul(at(right, bottom), cover);
            }
        }
    }
}

void ChartLayer::drawTo(QPainter& painter) const
{
    if (isNull())
        return;
    painter.save();
    if (!m_exact)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(m_target, m_image, QRectF(m_image.rect()));
    painter.restore();
}
