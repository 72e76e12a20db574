#include "views/theme/SparklineRaster.h"

#include "menubar/ShapeRaster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// The pixel loops once for processors of the last ten years (wider vectors, fused multiply-add) and
// once for any other, chosen when the program loads. Defining it empty on the command line builds
// only the second, to test it on a machine that would choose the first.
#if !defined(SPARKLINE_CLONES)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SPARKLINE_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define SPARKLINE_CLONES
#endif
#endif

namespace {

constexpr auto byteMul = ShapeRaster::byteMul;

// `source` (premultiplied) at `cover` (0…255) over `pixel`.
inline uint32_t over(uint32_t pixel, uint32_t source, uint32_t cover)
{
    const uint32_t s = cover >= 255 ? source : byteMul(source, cover);
    return s + byteMul(pixel, 255 - (s >> 24));
}

// `source` (premultiplied, already weighted by its cover) over `pixel`.
inline uint32_t over(uint32_t pixel, uint32_t source)
{
    return source + byteMul(pixel, 255 - (source >> 24));
}

// `rgba` with its alpha times `opacity`, premultiplied.
uint32_t premultiplied(QRgb rgba, qreal opacity = 1)
{
    const int alpha = qRound(std::clamp(qAlpha(rgba) * opacity, 0.0, 255.0));
    return qPremultiply(qRgba(qRed(rgba), qGreen(rgba), qBlue(rgba), alpha));
}

// Limited to 0…1 with min and max, which compile to branch-free instructions.
inline float unit(float value)
{
    return std::min(std::max(value, 0.0F), 1.0F);
}

// Four floats or integers worked on at once (SSE on x86-64, NEON on ARM).
using Floats = float __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));

// Lane by lane; with SSE one instruction each, which the conditional form does not always become.
inline Floats lesser(Floats a, Floats b)
{
#if defined(__SSE__)
    return std::bit_cast<Floats>(_mm_min_ps(std::bit_cast<__m128>(a), std::bit_cast<__m128>(b)));
#else
    return a < b ? a : b;
#endif
}

inline Floats greater(Floats a, Floats b)
{
#if defined(__SSE__)
    return std::bit_cast<Floats>(_mm_max_ps(std::bit_cast<__m128>(a), std::bit_cast<__m128>(b)));
#else
    return a > b ? a : b;
#endif
}

inline Floats squareRoot(Floats v)
{
#if defined(__SSE__)
    return std::bit_cast<Floats>(_mm_sqrt_ps(std::bit_cast<__m128>(v)));
#else
    return Floats {std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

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

template<bool last>
SPARKLINE_CLONES void SparklineRaster::strokeLine(const std::vector<Prepared>& series, size_t index)
{
    const Prepared& p = series[index];
    const float half = p.lineWidth / 2;
    if (!(half > 0))
        return;
    // A line narrower than a pixel covers no pixel wholly.
    const float most = std::min(2 * half, 1.0F);
    // Beyond half a pixel outside the band a pixel centre is wholly out.
    const float reach = half + 0.5F;
    const float reach2 = reach * reach;
    const size_t segmentCount = p.x.size() - 1;

    struct Segment {
        // The projection onto the segment, 0 at its start and 1 at its end, is
        // ux × alongX + uy × alongY for a point (ux, uy) from its start.
        float ax, ay, bx, by, dx, dy, alongX, alongY, slope;
    };
    std::vector<Segment> segments(segmentCount);
    for (size_t i = 0; i < segmentCount; ++i) {
        const float dx = p.x[i + 1] - p.x[i];
        const float dy = p.y[i + 1] - p.y[i];
        const float length2 = dx * dx + dy * dy;
        const float inverse = length2 > 0 ? 1.0F / length2 : 0.0F;
        segments[i] = {p.x[i], p.y[i], p.x[i + 1], p.y[i + 1], dx, dy, dx * inverse, dy * inverse,
            dx > 0 ? dy / dx : 0.0F};
    }

    const int firstColumn = std::max(0, static_cast<int>(std::floor(p.x.front() - reach)));
    const int lastColumn = std::min(m_width - 1, static_cast<int>(std::ceil(p.x.back() + reach)));
    uint32_t* const bits = reinterpret_cast<uint32_t*>(m_image.bits());
    const qsizetype stride = m_image.bytesPerLine() / 4;
    // Per block of four rows of one column: the squared distance of each pixel centre to the
    // nearest segment (the reach where none comes closer), then the coverage it gives.
    const size_t blockCount = static_cast<size_t>(m_height) / 4 + 1;
    const Floats outside {reach2, reach2, reach2, reach2};
    std::vector<Floats> nearest(blockCount, outside);
    std::vector<int32_t> covers(blockCount * 4);
    const Floats rowCentres {0.5F, 1.5F, 2.5F, 3.5F};
    const Floats zero {0, 0, 0, 0};
    const Floats one {1, 1, 1, 1};
    const Floats mostShare {most, most, most, most};
    const uint32_t line = p.line;
    const bool opaque = (line >> 24) == 255;
    // The line's colour at each coverage.
    std::array<uint32_t, 256> lineAt;
    for (uint32_t c = 0; c < lineAt.size(); ++c)
        lineAt[c] = byteMul(line, c);
    const Prepared* const second = last ? nullptr : &series[index + 1];
    // The line wholly under the next series' area, by row.
    std::vector<uint32_t> lineUnderNext;
    if (!last) {
        lineUnderNext.resize(static_cast<size_t>(m_height));
        for (size_t row = 0; row < lineUnderNext.size(); ++row)
            lineUnderNext[row] = over(line, second->area[row], 255);
    }
    const float bottom = static_cast<float>(m_height - 1);
    size_t start = 0;
    for (int px = firstColumn; px <= lastColumn; ++px) {
        const float cx = static_cast<float>(px) + 0.5F;
        const float windowLeft = cx - reach;
        const float windowRight = cx + reach;
        while (start + 1 < segmentCount && segments[start].bx < windowLeft)
            ++start;
        float columnTop = bottom;
        float columnBottom = 0;
        for (size_t i = start; i < segmentCount && segments[i].ax <= windowRight; ++i) {
            const Segment& s = segments[i];
            // The rows the segment can reach in this column: its part within the window, grown
            // by the reach.
            const float x0 = std::min(std::max(windowLeft, s.ax), s.bx);
            const float x1 = std::min(std::max(windowRight, s.ax), s.bx);
            // A vertical segment has no slope: its ends themselves.
            const float y0 = s.ay + (x0 - s.ax) * s.slope;
            const float y1 = s.by - (s.bx - x1) * s.slope;
            const float r0 = std::max(std::min(y0, y1) - reach, 0.0F);
            const float r1 = std::min(std::max(y0, y1) + reach, bottom);
            if (!(r0 <= r1))
                continue;
            columnTop = std::min(columnTop, r0);
            columnBottom = std::max(columnBottom, r1);
            // Truncation is the floor here: both are at least 0.
            const int firstBlock = static_cast<int>(r0) >> 2;
            const int lastBlock = static_cast<int>(r1) >> 2;
            const float ux = cx - s.ax;
            // Along the segment and down the column, one block at a time.
            Floats uy = rowCentres + (static_cast<float>(4 * firstBlock) - s.ay);
            Floats along = ux * s.alongX + uy * s.alongY;
            const float alongStep = 4 * s.alongY;
            for (int b = firstBlock; b <= lastBlock; ++b) {
                const Floats t = lesser(greater(along, zero), one);
                const Floats ex = ux - s.dx * t;
                const Floats ey = uy - s.dy * t;
                Floats& n = nearest[static_cast<size_t>(b)];
                n = lesser(ex * ex + ey * ey, n);
                uy += 4.0F;
                along += alongStep;
            }
        }
        if (columnTop > columnBottom)
            continue;
        const int firstBlock = static_cast<int>(columnTop) >> 2;
        const int lastBlock = static_cast<int>(columnBottom) >> 2;
        for (int b = firstBlock; b <= lastBlock; ++b) {
            Floats& n = nearest[static_cast<size_t>(b)];
            const Floats share = lesser(greater(reach - squareRoot(n), zero), mostShare);
            n = outside;
            const Ints cover = __builtin_convertvector(share * 255.0F + 0.5F, Ints);
            std::memcpy(&covers[static_cast<size_t>(4 * b)], &cover, sizeof cover);
        }

        const int firstRow = static_cast<int>(columnTop);
        const int lastRow = static_cast<int>(columnBottom);
        uint32_t* pixel = bits + firstRow * stride + px;
        const size_t column = static_cast<size_t>(px);
        // Where each area's edge crosses this column (unused for the last series).
        const int ownFull = p.fullFrom[column];
        const float ownTop = p.top[column];
        const int nextFull = last ? 0 : second->fullFrom[column];
        const float nextTop = last ? 0 : second->top[column];
        for (int py = firstRow; py <= lastRow; ++py, pixel += stride) {
            const auto c = static_cast<uint32_t>(covers[static_cast<size_t>(py)]);
            if (c == 0)
                continue;
            // Where an opaque line covers the pixel wholly, what lies under it does not matter.
            const bool hides = c == 255 && opaque;
            const size_t row = static_cast<size_t>(py);
            if constexpr (last) {
                *pixel = hides ? line : over(*pixel, lineAt[c]);
            } else {
                // The first of two series: its line lies between its own area and the second's.
                if (hides && py >= nextFull) {
                    *pixel = lineUnderNext[row];
                    continue;
                }
                uint32_t value = line;
                if (!hides) {
                    const uint32_t below = py >= ownFull ? p.overTrack[row]
                        : static_cast<float>(py + 1) > ownTop
                        ? over(m_track, p.area[row], p.areaCover(px, py))
                        : m_track;
                    value = over(below, lineAt[c]);
                }
                if (py >= nextFull)
                    value = over(value, second->area[row]);
                else if (static_cast<float>(py + 1) > nextTop)
                    value = over(value, second->area[row], second->areaCover(px, py));
                *pixel = value;
            }
        }
    }
}

void SparklineRaster::draw(const QColor& track, const std::vector<Series>& series)
{
    m_track = premultiplied(track.rgba());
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
        const QRgb color = s.color.rgba();
        p.line = premultiplied(color);
        p.lineWidth = static_cast<float>(s.lineWidth) * m_scale;
        p.area.resize(static_cast<size_t>(m_height));
        p.overTrack.resize(static_cast<size_t>(m_height));
        for (int py = 0; py < m_height; ++py) {
            // The gradient runs from the top edge to the bottom edge of the image.
            const qreal along = (py + 0.5) / m_height;
            p.area[static_cast<size_t>(py)]
                = premultiplied(color, s.topOpacity + (s.bottomOpacity - s.topOpacity) * along);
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
    for (size_t i = 0; i + 1 < prepared.size(); ++i)
        strokeLine<false>(prepared, i);
    if (!prepared.empty())
        strokeLine<true>(prepared, prepared.size() - 1);
}

uint32_t SparklineRaster::areasAt(const std::vector<Prepared>& series, int px, int py) const
{
    uint32_t pixel = m_track;
    for (const Prepared& s : series) {
        const size_t row = static_cast<size_t>(py);
        if (py >= s.fullFrom[static_cast<size_t>(px)])
            pixel = over(pixel, s.area[row], 255);
        else if (const uint32_t cover = s.areaCover(px, py); cover > 0)
            pixel = over(pixel, s.area[row], cover);
    }
    return pixel;
}

SPARKLINE_CLONES void SparklineRaster::fillAreas(const std::vector<Prepared>& series)
{
    // Where every area covers a pixel wholly or not at all, its colour depends on the row and on
    // which areas cover it: one of four colours per row.
    const size_t width = static_cast<size_t>(m_width);
    const std::vector<int> none(width, m_height);
    const std::vector<int>& full0 = series.empty() ? none : series[0].fullFrom;
    const std::vector<int>& full1 = series.size() < 2 ? none : series[1].fullFrom;
    // Above every area's top the rows are bare track; below every top they are all one colour.
    int firstMixed = m_height;
    int lastMixed = -1;
    const bool two = series.size() > 1;
    for (size_t px = 0; px < width; ++px) {
        firstMixed = std::min({firstMixed, full0[px], full1[px]});
        lastMixed = std::max(lastMixed, two ? std::max(full0[px], full1[px]) : full0[px]);
    }
    uint32_t* const bits = reinterpret_cast<uint32_t*>(m_image.bits());
    const qsizetype stride = m_image.bytesPerLine() / 4;
    for (int py = 0; py < m_height; ++py) {
        uint32_t* __restrict pixels = bits + py * stride;
        if (py < firstMixed) {
            std::fill_n(pixels, width, m_track);
            continue;
        }
        std::array<uint32_t, 4> colors {m_track, m_track, m_track, m_track};
        if (!series.empty()) {
            colors[1] = series[0].overTrack[static_cast<size_t>(py)];
            colors[3] = colors[1];
        }
        if (series.size() > 1) {
            colors[2] = series[1].overTrack[static_cast<size_t>(py)];
            colors[3] = over(colors[1], series[1].area[static_cast<size_t>(py)], 255);
        }
        if (py >= lastMixed) {
            std::fill_n(pixels, width, colors[3]);
            continue;
        }
        const int* __restrict f0 = full0.data();
        const int* __restrict f1 = full1.data();
        // Masks rather than branches, so the compiler can do several pixels at once: the colour
        // outside both areas, changed by what each area and both together add.
        const uint32_t bare = colors[0];
        const uint32_t first = colors[0] ^ colors[1];
        const uint32_t second = colors[0] ^ colors[2];
        const uint32_t both = colors[0] ^ colors[1] ^ colors[2] ^ colors[3];
        for (size_t px = 0; px < width; ++px) {
            const uint32_t in0 = 0U - static_cast<uint32_t>(py >= f0[px]);
            const uint32_t in1 = 0U - static_cast<uint32_t>(py >= f1[px]);
            pixels[px] = bare ^ (in0 & first) ^ (in1 & second) ^ (in0 & in1 & both);
        }
    }
    // The row each area's top edge crosses, covered in part. The line runs through that pixel
    // (within half a pixel of its centre), and the first of two lines is drawn over what lies
    // under it without reading it, so it leaves these pixels to its line where it has one.
    for (size_t i = 0; i < series.size(); ++i) {
        const Prepared& s = series[i];
        if (i + 1 < series.size() && s.lineWidth >= 0.02F)
            continue;
        const bool lastSeries = i + 1 == series.size();
        for (int px = 0; px < m_width; ++px) {
            const size_t column = static_cast<size_t>(px);
            const int py = static_cast<int>(s.top[column]);
            if (py >= m_height || py >= s.fullFrom[column])
                continue;
            uint32_t& pixel = bits[py * stride + px];
            // The last area goes over what the rows above drew, unless an earlier area's edge
            // crosses the same pixel.
            const bool alone = lastSeries
                && (i == 0 || py >= series[0].fullFrom[column]
                    || py != static_cast<int>(series[0].top[column]));
            pixel = alone ? over(pixel, s.area[static_cast<size_t>(py)], s.areaCover(px, py))
                          : areasAt(series, px, py);
        }
    }
}
