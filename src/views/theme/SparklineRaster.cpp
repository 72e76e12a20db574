#include "views/theme/SparklineRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// x times a / 255 in each of the four 8-bit channels at once.
inline uint32_t byteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xff00ffU) * a;
    t = (t + ((t >> 8) & 0xff00ffU) + 0x800080U) >> 8;
    t &= 0xff00ffU;
    x = ((x >> 8) & 0xff00ffU) * a;
    x = x + ((x >> 8) & 0xff00ffU) + 0x800080U;
    x &= 0xff00ff00U;
    return x | t;
}

// `source` (premultiplied) at `cover` (0…255) over `pixel`.
inline uint32_t over(uint32_t pixel, uint32_t source, uint32_t cover)
{
    const uint32_t s = cover >= 255 ? source : byteMul(source, cover);
    return s + byteMul(pixel, 255 - (s >> 24));
}

uint32_t premultiplied(const QColor& color, qreal opacity = 1)
{
    QColor c = color.toRgb();
    c.setAlphaF(static_cast<float>(std::clamp(c.alphaF() * opacity, 0.0, 1.0)));
    return qPremultiply(c.rgba());
}

// Limited to 0…1 with min and max, which compile to branch-free instructions.
inline float unit(float value)
{
    return std::min(std::max(value, 0.0F), 1.0F);
}

// Four floats worked on at once (SSE on x86-64, NEON on ARM).
using Floats = float __attribute__((vector_size(16)));

inline uint32_t toCover(float share)
{
    return static_cast<uint32_t>(static_cast<int>(unit(share) * 255.0F + 0.5F));
}

} // namespace

struct SparklineRaster::Prepared {
    std::vector<float> x, y; // device pixels
    uint32_t line = 0;
    float lineWidth = 0;
    // Per column: the top of the area over the column's centre (the image's height where the
    // series does not reach), and the first row the area covers wholly.
    std::vector<float> top;
    std::vector<int> fullFrom;
    // Per row: the area's colour, premultiplied, and that colour over the track.
    std::vector<uint32_t> area;
    std::vector<uint32_t> overTrack;

    uint32_t areaCover(int px, int py) const
    {
        return toCover(static_cast<float>(py + 1) - top[static_cast<size_t>(px)]);
    }
};

SparklineRaster::SparklineRaster(QImage& image, qreal scale)
    : m_image(image)
    , m_width(image.width())
    , m_height(image.height())
    , m_scale(static_cast<float>(scale))
{
}

void SparklineRaster::draw(const QColor& track, const std::vector<Series>& series)
{
    m_track = premultiplied(track);
    if (m_width <= 0 || m_height <= 0)
        return;
    std::vector<Prepared> prepared;
    for (const Series& s : series) {
        if (prepared.size() == 2)
            break;
        Prepared p;
        p.x.reserve(s.points.size());
        p.y.reserve(s.points.size());
        bool drawable = s.points.size() >= 2;
        for (const QPointF& point : s.points) {
            const float x = static_cast<float>(point.x()) * m_scale;
            const float y = static_cast<float>(point.y()) * m_scale;
            // Farther out than this, pixel indices would overflow.
            drawable
                = drawable && std::abs(x) < 1e6F && std::abs(y) < 1e6F && (p.x.empty() || x >= p.x.back());
            p.x.push_back(x);
            p.y.push_back(y);
        }
        if (!drawable)
            continue;
        p.line = premultiplied(s.color);
        p.lineWidth = static_cast<float>(s.lineWidth) * m_scale;
        p.area.resize(static_cast<size_t>(m_height));
        p.overTrack.resize(static_cast<size_t>(m_height));
        for (int py = 0; py < m_height; ++py) {
            // The gradient runs from the top edge to the bottom edge of the image.
            const qreal along = (py + 0.5) / m_height;
            p.area[static_cast<size_t>(py)]
                = premultiplied(s.color, s.topOpacity + (s.bottomOpacity - s.topOpacity) * along);
            p.overTrack[static_cast<size_t>(py)] = over(m_track, p.area[static_cast<size_t>(py)], 255);
        }
        p.top.assign(static_cast<size_t>(m_width), static_cast<float>(m_height));
        p.fullFrom.assign(static_cast<size_t>(m_width), m_height);
        const size_t n = p.x.size();
        size_t k = 0;
        for (int px = 0; px < m_width; ++px) {
            const float cx = static_cast<float>(px) + 0.5F;
            if (cx < p.x.front() || cx > p.x.back())
                continue;
            while (k + 2 < n && p.x[k + 1] < cx)
                ++k;
            const float dx = p.x[k + 1] - p.x[k];
            const float t = dx > 0 ? (cx - p.x[k]) / dx : 1.0F;
            const float top
                = std::clamp(p.y[k] + (p.y[k + 1] - p.y[k]) * t, 0.0F, static_cast<float>(m_height));
            p.top[static_cast<size_t>(px)] = top;
            p.fullFrom[static_cast<size_t>(px)] = static_cast<int>(std::ceil(top));
        }
        prepared.push_back(std::move(p));
    }

    fillAreas(prepared);
    for (size_t i = 0; i < prepared.size(); ++i)
        strokeLine(prepared, i);
}

uint32_t SparklineRaster::areasAt(const std::vector<Prepared>& series, int px, int py) const
{
    uint32_t pixel = m_track;
    for (const Prepared& s : series) {
        const uint32_t cover = s.areaCover(px, py);
        if (cover > 0)
            pixel = over(pixel, s.area[static_cast<size_t>(py)], cover);
    }
    return pixel;
}

void SparklineRaster::fillAreas(const std::vector<Prepared>& series)
{
    // Where every area covers a pixel wholly or not at all, its colour depends on the row and on
    // which areas cover it: one of four colours per row.
    const std::vector<int> none(static_cast<size_t>(m_width), m_height);
    const std::vector<int>& full0 = series.empty() ? none : series[0].fullFrom;
    const std::vector<int>& full1 = series.size() < 2 ? none : series[1].fullFrom;
    for (int py = 0; py < m_height; ++py) {
        std::array<uint32_t, 4> colors {m_track, m_track, m_track, m_track};
        if (!series.empty()) {
            colors[1] = over(m_track, series[0].area[static_cast<size_t>(py)], 255);
            colors[3] = colors[1];
        }
        if (series.size() > 1) {
            colors[2] = over(colors[0], series[1].area[static_cast<size_t>(py)], 255);
            colors[3] = over(colors[1], series[1].area[static_cast<size_t>(py)], 255);
        }
        uint32_t* __restrict pixels = reinterpret_cast<uint32_t*>(m_image.scanLine(py));
        const int* __restrict f0 = full0.data();
        const int* __restrict f1 = full1.data();
        const uint32_t c0 = colors[0], c1 = colors[1], c2 = colors[2], c3 = colors[3];
        const int width = m_width;
        // Masks rather than branches, so the compiler can do several pixels at once.
        for (int px = 0; px < width; ++px) {
            const uint32_t in0 = 0U - static_cast<uint32_t>(py >= f0[px]);
            const uint32_t in1 = 0U - static_cast<uint32_t>(py >= f1[px]);
            const uint32_t only0 = (c1 & ~in1) | (c3 & in1);
            const uint32_t not0 = (c0 & ~in1) | (c2 & in1);
            pixels[px] = (only0 & in0) | (not0 & ~in0);
        }
    }
    // The row each area's top edge crosses, covered in part.
    for (const Prepared& s : series) {
        for (int px = 0; px < m_width; ++px) {
            const int py = static_cast<int>(std::floor(s.top[static_cast<size_t>(px)]));
            if (py >= 0 && py < m_height && py < s.fullFrom[static_cast<size_t>(px)])
                reinterpret_cast<uint32_t*>(m_image.scanLine(py))[px] = areasAt(series, px, py);
        }
    }
}

void SparklineRaster::strokeLine(const std::vector<Prepared>& series, size_t index)
{
    const Prepared& p = series[index];
    const float half = p.lineWidth / 2;
    if (!(half > 0))
        return;
    const bool last = index + 1 == series.size();
    // A line narrower than a pixel covers no pixel wholly.
    const float most = std::min(2 * half, 1.0F);
    // Beyond half a pixel outside the band a pixel centre is wholly out.
    const float reach = half + 0.5F;
    const float reach2 = reach * reach;
    const size_t segmentCount = p.x.size() - 1;

    struct Segment {
        float ax, ay, dx, dy, inverseLength2, slope;
    };
    std::vector<Segment> segments(segmentCount);
    for (size_t i = 0; i < segmentCount; ++i) {
        const float dx = p.x[i + 1] - p.x[i];
        const float dy = p.y[i + 1] - p.y[i];
        const float length2 = dx * dx + dy * dy;
        segments[i] = {p.x[i], p.y[i], dx, dy, length2 > 0 ? 1.0F / length2 : 0.0F, dx > 0 ? dy / dx : 0.0F};
    }

    const int firstColumn = std::max(0, static_cast<int>(std::floor(p.x.front() - reach)));
    const int lastColumn = std::min(m_width - 1, static_cast<int>(std::ceil(p.x.back() + reach)));
    uint32_t* const bits = reinterpret_cast<uint32_t*>(m_image.bits());
    const qsizetype stride = m_image.bytesPerLine() / 4;
    // The squared distance of each pixel of one column to the nearest segment.
    std::vector<Floats> nearest(static_cast<size_t>(m_height) / 4 + 1);
    const Floats rowCentres {0.5F, 1.5F, 2.5F, 3.5F};
    struct Reached {
        size_t segment;
        int firstRow, lastRow;
    };
    std::vector<Reached> reached;
    // The coverage for a squared distance, looked up rather than worked out through a square root
    // for every pixel; the steps are finer than a 255th of coverage.
    constexpr int steps = 1024;
    std::array<uint8_t, steps + 1> coverOf {};
    for (int i = 0; i < steps; ++i) {
        const float distance = std::sqrt((static_cast<float>(i) + 0.5F) / steps * reach2);
        coverOf[static_cast<size_t>(i)]
            = static_cast<uint8_t>(toCover(std::min(half + 0.5F - distance, most)));
    }
    const float toIndex = steps / reach2;
    const bool opaque = (p.line >> 24) == 255;
    size_t start = 0;
    for (int px = firstColumn; px <= lastColumn; ++px) {
        const float cx = static_cast<float>(px) + 0.5F;
        const float windowLeft = cx - reach;
        const float windowRight = cx + reach;
        while (start + 1 < segmentCount && p.x[start + 1] < windowLeft)
            ++start;
        // The rows each segment can reach in this column: its part within the window, grown by
        // the reach.
        reached.clear();
        int columnTop = m_height;
        int columnBottom = -1;
        for (size_t i = start; i < segmentCount && p.x[i] <= windowRight; ++i) {
            const Segment& s = segments[i];
            const float x0 = std::min(std::max(windowLeft, s.ax), s.ax + s.dx);
            const float x1 = std::min(std::max(windowRight, s.ax), s.ax + s.dx);
            // Level with the segment's ends where it is vertical.
            const float y0 = s.dx > 0 ? s.ay + (x0 - s.ax) * s.slope : s.ay;
            const float y1 = s.dx > 0 ? s.ay + (x1 - s.ax) * s.slope : s.ay + s.dy;
            // Truncation is the floor where it matters: below 0 the row is 0 anyway. One row more
            // than the ceiling costs one evaluation.
            const int r0 = std::max(0, static_cast<int>(std::min(y0, y1) - reach));
            const int r1 = std::min(m_height - 1, static_cast<int>(std::max(y0, y1) + reach) + 1);
            if (r0 > r1)
                continue;
            reached.push_back({i, r0, r1});
            columnTop = std::min(columnTop, r0);
            columnBottom = std::max(columnBottom, r1);
        }
        if (columnTop > columnBottom)
            continue;
        // Four rows at a time, in blocks aligned to four rows.
        const int firstBlock = columnTop / 4;
        const int lastBlock = columnBottom / 4;
        for (int b = firstBlock; b <= lastBlock; ++b)
            nearest[static_cast<size_t>(b)] = Floats {reach2, reach2, reach2, reach2};
        for (const Reached& r : reached) {
            const Segment s = segments[r.segment];
            const float ux = cx - s.ax;
            const float along = ux * s.dx;
            for (int b = r.firstRow / 4; b <= r.lastRow / 4; ++b) {
                const Floats uy = rowCentres + static_cast<float>(4 * b) - s.ay;
                Floats t = (along + uy * s.dy) * s.inverseLength2;
                t = t < 0.0F ? 0.0F : t;
                t = t > 1.0F ? 1.0F : t;
                const Floats ex = ux - s.dx * t;
                const Floats ey = uy - s.dy * t;
                const Floats d2 = ex * ex + ey * ey;
                Floats& n = nearest[static_cast<size_t>(b)];
                n = d2 < n ? d2 : n;
            }
        }
        for (int py = columnTop; py <= columnBottom; ++py) {
            const float n2 = nearest[static_cast<size_t>(py / 4)][py % 4];
            const uint32_t c = coverOf[static_cast<size_t>(n2 * toIndex)];
            if (c == 0)
                continue;
            uint32_t& pixel = bits[py * stride + px];
            // Where an opaque line covers the pixel wholly, what lies under it does not matter.
            const bool hides = c == 255 && opaque;
            if (last) {
                pixel = hides ? p.line : over(pixel, p.line, c);
                continue;
            }
            // The first of two series: its line lies between its own area and the second's.
            if (hides) {
                pixel = p.line;
            } else {
                const uint32_t own = p.areaCover(px, py);
                const uint32_t below = own == 255 ? p.overTrack[static_cast<size_t>(py)]
                    : own == 0                    ? m_track
                                                  : over(m_track, p.area[static_cast<size_t>(py)], own);
                pixel = over(below, p.line, c);
            }
            const Prepared& second = series[index + 1];
            const uint32_t above = second.areaCover(px, py);
            if (above > 0)
                pixel = over(pixel, second.area[static_cast<size_t>(py)], above);
        }
    }
}
