#include "menubar/ShapeRaster.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using Blend = ShapeRaster::Blend;

constexpr auto byteMul = ShapeRaster::byteMul;

template<Blend blend> inline void put(uint32_t& pixel, uint32_t premultiplied, uint32_t cover)
{
    if constexpr (blend == Blend::source) {
        pixel = cover == 255 ? premultiplied : byteMul(premultiplied, cover) + byteMul(pixel, 255 - cover);
    } else if constexpr (blend == Blend::sourceOver) {
        const uint32_t source = cover == 255 ? premultiplied : byteMul(premultiplied, cover);
        pixel = source + byteMul(pixel, 255 - (source >> 24));
    } else {
        pixel += byteMul(byteMul(premultiplied, cover), 255 - (pixel >> 24));
    }
}

inline float length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

// The share of a pixel whose centre lies `distance` device pixels outside an edge: none from
// half a pixel out, all from half a pixel in.
inline float coverage(float distance)
{
    return std::min(std::max(0.5F - distance, 0.0F), 1.0F);
}

// The share of a pixel whose centre lies `distance` from the middle of a band `half` wide on
// either side. A band narrower than a pixel covers no pixel wholly: `most` is its width, at most 1.
inline float bandCoverage(float distance, float half, float most)
{
    return std::min(coverage(distance - half), most);
}

inline float mostOf(float half)
{
    return std::min(2 * half, 1.0F);
}

// Beyond half a pixel from an edge, a pixel centre is wholly in or out.
constexpr float reach = 0.5F;

// A device coordinate or extent that pixel indices can be worked out from; anything farther
// than this is no shape of a status image.
bool measurable(float value)
{
    return std::abs(value) < 1e6F;
}

// A rounded box centred on a point, in device pixels.
struct Box {
    float halfWidth = 0;
    float halfHeight = 0;
    float radius = 0;

    // Half the extent across at `dy` from the centre; negative outside.
    float halfSpan(float dy) const
    {
        const float ady = std::abs(dy);
        if (ady > halfHeight)
            return -1;
        const float k = ady - (halfHeight - radius);
        if (k <= 0)
            return halfWidth;
        return halfWidth - radius + std::sqrt(std::max(radius * radius - k * k, 0.0F));
    }

    // The signed distance from the centre's offset (dx, dy); negative inside.
    float distance(float dx, float dy) const
    {
        const float qx = std::abs(dx) - (halfWidth - radius);
        const float qy = std::abs(dy) - (halfHeight - radius);
        return length(std::max(qx, 0.0F), std::max(qy, 0.0F)) + std::min(std::max(qx, qy), 0.0F) - radius;
    }
};

struct Canvas {
    uint8_t* bits;
    qsizetype bytesPerLine;
    int width;
    int height;
    float scale;

    uint32_t* row(int y) const
    {
        return reinterpret_cast<uint32_t*>(bits + static_cast<qsizetype>(y) * bytesPerLine);
    }
};

// The rows of the region `outer` round the centre: each row's pixels are shaded by
// `coverageAt`, except in `hole` (where the coverage is nought) and in `solid` (where it is
// whole). The coverage of a run is worked out first, free of branches so that it vectorises,
// and put on after.
template<Blend blend, typename Coverage>
void paintRows(const Canvas& canvas, float cx, float cy, const Box& outer, const Box* hole, const Box* solid,
    uint32_t premultiplied, const Coverage& coverageAt)
{
    const int top = std::max(0, static_cast<int>(std::floor(cy - outer.halfHeight)));
    const int bottom = std::min(canvas.height - 1, static_cast<int>(std::ceil(cy + outer.halfHeight)));
    // The pixels whose centres lie within `span` of the centre.
    const auto first = [cx](float span) { return static_cast<int>(std::ceil(cx - span - 0.5F)); };
    const auto last = [cx](float span) { return static_cast<int>(std::floor(cx + span - 0.5F)); };
    std::vector<float> shares(static_cast<size_t>(canvas.width));
    for (int y = top; y <= bottom; ++y) {
        const float dy = static_cast<float>(y) + 0.5F - cy;
        const float span = outer.halfSpan(dy);
        if (span < 0)
            continue;
        const int from = std::max(0, first(span));
        const int to = std::min(canvas.width - 1, last(span));
        uint32_t* row = canvas.row(y);
        const auto shade = [&](int x0, int x1) {
            const int count = x1 - x0 + 1;
            const float dx0 = static_cast<float>(x0) + 0.5F - cx;
            float* share = shares.data();
            for (int i = 0; i < count; ++i)
                share[i] = coverageAt(dx0 + static_cast<float>(i), dy);
            for (int i = 0; i < count; ++i) {
                const auto cover = static_cast<uint32_t>(share[i] * 255.0F + 0.5F);
                if (cover != 0)
                    put<blend>(row[x0 + i], premultiplied, cover);
            }
        };
        const float holeSpan = hole ? hole->halfSpan(dy) : -1;
        const float solidSpan = solid ? solid->halfSpan(dy) : -1;
        if (holeSpan >= 0) {
            shade(from, std::min(to, first(holeSpan) - 1));
            shade(std::max(from, last(holeSpan) + 1), to);
        } else if (solidSpan >= 0) {
            const int solidFrom = std::max(from, first(solidSpan));
            const int solidTo = std::min(to, last(solidSpan));
            shade(from, std::min(to, solidFrom - 1));
            for (int x = solidFrom; x <= solidTo; ++x)
                put<blend>(row[x], premultiplied, 255);
            shade(std::max(from, solidTo + 1), to);
        } else {
            shade(from, to);
        }
    }
}

template<typename Coverage>
void paint(const Canvas& canvas, QPointF center, const Box& outer, const Box* hole, const Box* solid,
    const QColor& color, Blend blend, const Coverage& coverageAt)
{
    const uint32_t premultiplied = qPremultiply(color.rgba());
    const float cx = static_cast<float>(center.x()) * canvas.scale;
    const float cy = static_cast<float>(center.y()) * canvas.scale;
    if (!measurable(cx) || !measurable(cy) || !measurable(outer.halfWidth) || !measurable(outer.halfHeight)
        || (premultiplied == 0 && blend != Blend::source))
        return;
    switch (blend) {
    case Blend::source:
        paintRows<Blend::source>(canvas, cx, cy, outer, hole, solid, premultiplied, coverageAt);
        break;
    case Blend::sourceOver:
        paintRows<Blend::sourceOver>(canvas, cx, cy, outer, hole, solid, premultiplied, coverageAt);
        break;
    case Blend::destinationOver:
        paintRows<Blend::destinationOver>(canvas, cx, cy, outer, hole, solid, premultiplied, coverageAt);
        break;
    }
}

// One straight piece of a stroke, in device pixels, whose ends are round unless flat.
struct Segment {
    float ax, ay, ex, ey, len;
    bool flatStart, flatEnd;

    // The signed distance to the piece of a stroke `half` wide on either side of it.
    float distance(float px, float py, float half) const
    {
        const float rx = px - ax;
        const float ry = py - ay;
        const float along = rx * ex + ry * ey;
        const float across = std::abs(rx * ey - ry * ex);
        const bool nearStart = along < len / 2;
        if (nearStart ? flatStart : flatEnd) {
            // A square end: the distance to a box.
            const float beyond = nearStart ? -along : along - len;
            const float outside = across - half;
            return length(std::max(beyond, 0.0F), std::max(outside, 0.0F))
                + std::min(std::max(beyond, outside), 0.0F);
        }
        return length(along - std::clamp(along, 0.0F, len), across) - half;
    }
};

// The chords that follow a cubic curve within `tolerance`: a chord of parameter step h strays at
// most h² / 8 times the largest second derivative, which is six times the larger second
// difference of the control points.
void flattenCubic(std::vector<QPointF>& into, QPointF p0, QPointF p1, QPointF p2, QPointF p3, qreal tolerance)
{
    const QPointF d1 = p0 - 2 * p1 + p2;
    const QPointF d2 = p1 - 2 * p2 + p3;
    const qreal bend = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
    const int chords = std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * bend / tolerance))), 1, 256);
    for (int i = 1; i <= chords; ++i) {
        const qreal t = static_cast<qreal>(i) / chords;
        const qreal u = 1 - t;
        into.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
    }
}

} // namespace

ShapeRaster::ShapeRaster(QImage& image)
    : m_bits(image.bits())
    , m_bytesPerLine(image.bytesPerLine())
    , m_width(image.width())
    , m_height(image.height())
    , m_scale(static_cast<float>(image.devicePixelRatio()))
{
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
}

void ShapeRaster::fillCircle(QPointF center, qreal radius, const QColor& color, Blend blend)
{
    const float r = static_cast<float>(radius) * m_scale;
    if (!(r > 0))
        return;
    const Box outer {r + reach, r + reach, r + reach};
    const Box solid {r - reach, r - reach, r - reach};
    paint(Canvas {m_bits, m_bytesPerLine, m_width, m_height, m_scale}, center, outer, nullptr,
        r > reach ? &solid : nullptr, color, blend,
        [r](float dx, float dy) { return coverage(length(dx, dy) - r); });
}

void ShapeRaster::strokeCircle(QPointF center, qreal radius, qreal width, const QColor& color, Blend blend)
{
    strokeArc(center, radius, 0, 360, width, color, blend);
}

void ShapeRaster::strokeArc(QPointF center, qreal radius, qreal startDegrees, qreal sweepDegrees, qreal width,
    const QColor& color, Blend blend)
{
    const float r = static_cast<float>(radius) * m_scale;
    const float half = static_cast<float>(width) / 2 * m_scale;
    if (!(r > 0 && half > 0) || !std::isfinite(startDegrees) || !std::isfinite(sweepDegrees))
        return;
    const Canvas canvas {m_bits, m_bytesPerLine, m_width, m_height, m_scale};
    const float outside = r + half + reach;
    const float inside = r - half - reach;
    const Box outer {outside, outside, outside};
    const Box hole {inside, inside, inside};
    const Box* const holeIfAny = inside > 0 ? &hole : nullptr;
    if (std::abs(sweepDegrees) >= 360) {
        paint(canvas, center, outer, holeIfAny, nullptr, color, blend,
            [r, half, most = mostOf(half)](
                float dx, float dy) { return bandCoverage(std::abs(length(dx, dy) - r), half, most); });
        return;
    }
    // Directions y up, mirrored for a clockwise sweep so that the arc runs counter-clockwise from
    // u0 to u1.
    const float mirror = sweepDegrees < 0 ? -1.0F : 1.0F;
    const auto a0 = static_cast<float>(qDegreesToRadians(startDegrees));
    const auto a1 = static_cast<float>(qDegreesToRadians(startDegrees + sweepDegrees));
    const float u0x = std::cos(a0);
    const float u0y = std::sin(a0) * mirror;
    const float u1x = std::cos(a1);
    const float u1y = std::sin(a1) * mirror;
    const bool wide = std::abs(sweepDegrees) > 180;
    // The caps' centres, y down.
    const float p0x = r * std::cos(a0);
    const float p0y = -r * std::sin(a0);
    const float p1x = r * std::cos(a1);
    const float p1y = -r * std::sin(a1);
    const float most = mostOf(half);
    paint(canvas, center, outer, holeIfAny, nullptr, color, blend, [=](float dx, float dy) {
        const float vy = -dy * mirror;
        // Counter-clockwise of the start and clockwise of the end: both for an arc of up to half a
        // turn, either for a longer one. Worked out without branches, so that the row vectorises.
        const float afterStart = u0x * vy - u0y * dx;
        const float beforeEnd = dx * u1y - vy * u1x;
        const float within = wide ? std::max(afterStart, beforeEnd) : std::min(afterStart, beforeEnd);
        const float onArc = std::abs(length(dx, dy) - r);
        const float toCap = std::min(length(dx - p0x, dy - p0y), length(dx - p1x, dy - p1y));
        return bandCoverage(within >= 0 ? onArc : toCap, half, most);
    });
}

void ShapeRaster::fillRoundedRect(const QRectF& rect, qreal radius, const QColor& color, Blend blend)
{
    const QRectF r = rect.normalized();
    const float hw = static_cast<float>(r.width()) / 2 * m_scale;
    const float hh = static_cast<float>(r.height()) / 2 * m_scale;
    if (!(hw > 0 && hh > 0))
        return;
    const float rr = std::clamp(static_cast<float>(radius) * m_scale, 0.0F, std::min(hw, hh));
    const Box shape {hw, hh, rr};
    const Box outer {hw + reach, hh + reach, rr + reach};
    const Box solid {hw - reach, hh - reach, std::max(rr - reach, 0.0F)};
    paint(Canvas {m_bits, m_bytesPerLine, m_width, m_height, m_scale}, r.center(), outer, nullptr,
        hw > reach && hh > reach ? &solid : nullptr, color, blend,
        [shape](float dx, float dy) { return coverage(shape.distance(dx, dy)); });
}

void ShapeRaster::strokeRoundedRect(
    const QRectF& rect, qreal radius, qreal width, const QColor& color, Blend blend)
{
    const QRectF r = rect.normalized();
    const float hw = static_cast<float>(r.width()) / 2 * m_scale;
    const float hh = static_cast<float>(r.height()) / 2 * m_scale;
    const float half = static_cast<float>(width) / 2 * m_scale;
    if (!(hw >= 0 && hh >= 0 && half > 0))
        return;
    const float rr = std::clamp(static_cast<float>(radius) * m_scale, 0.0F, std::min(hw, hh));
    const float grow = half + reach;
    const Box shape {hw, hh, rr};
    const Box outer {hw + grow, hh + grow, rr + grow};
    const Box hole {hw - grow, hh - grow, std::max(rr - grow, 0.0F)};
    paint(Canvas {m_bits, m_bytesPerLine, m_width, m_height, m_scale}, r.center(), outer,
        hw > grow && hh > grow ? &hole : nullptr, nullptr, color, blend,
        [shape, half, most = mostOf(half)](
            float dx, float dy) { return bandCoverage(std::abs(shape.distance(dx, dy)), half, most); });
}

void ShapeRaster::strokePath(
    const QPainterPath& path, qreal width, Qt::PenCapStyle cap, const QColor& color, Blend blend)
{
    const float half = static_cast<float>(width) / 2 * m_scale;
    if (!(half > 0) || path.isEmpty())
        return;
    // The subpaths as polylines in device pixels, curves flattened to a tenth of a pixel.
    std::vector<std::vector<QPointF>> lines;
    const qreal tolerance = 0.1;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p = QPointF(e) * m_scale;
        if (e.isMoveTo() || lines.empty()) {
            lines.push_back({p});
        } else if (e.isLineTo()) {
            lines.back().push_back(p);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            flattenCubic(lines.back(), lines.back().back(), p, QPointF(path.elementAt(i + 1)) * m_scale,
                QPointF(path.elementAt(i + 2)) * m_scale, tolerance);
            i += 2;
        }
    }
    std::vector<Segment> segments;
    QRectF bounds;
    for (const std::vector<QPointF>& line : lines) {
        const bool closed = line.size() > 2 && QLineF(line.front(), line.back()).length() < 1e-6;
        const bool flat = cap != Qt::RoundCap && !closed;
        const size_t first = segments.size();
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const QPointF a = line[i];
            const QPointF b = line[i + 1];
            const auto len = static_cast<float>(QLineF(a, b).length());
            if (!(len > 0) || !measurable(static_cast<float>(a.x())) || !measurable(static_cast<float>(a.y()))
                || !measurable(static_cast<float>(b.x())) || !measurable(static_cast<float>(b.y())))
                continue;
            const auto ax = static_cast<float>(a.x());
            const auto ay = static_cast<float>(a.y());
            segments.push_back(Segment {ax, ay, static_cast<float>(b.x() - a.x()) / len,
                static_cast<float>(b.y() - a.y()) / len, len, false, false});
            bounds |= QRectF(a, b).normalized().adjusted(-1e-3, -1e-3, 1e-3, 1e-3);
        }
        if (flat && segments.size() > first) {
            segments[first].flatStart = true;
            segments.back().flatEnd = true;
        }
    }
    if (segments.empty())
        return;
    // Each pixel takes the largest coverage of any segment near it, which is the coverage of the
    // nearest: the pieces of one stroke overlap at every join and must not darken there. (In the
    // inner corner of a sharp turn this leaves up to a third of one pixel uncovered.)
    const float grow = half + reach;
    const int left = std::max(0, static_cast<int>(std::floor(static_cast<float>(bounds.left()) - grow)));
    const int top = std::max(0, static_cast<int>(std::floor(static_cast<float>(bounds.top()) - grow)));
    const int right
        = std::min(m_width - 1, static_cast<int>(std::ceil(static_cast<float>(bounds.right()) + grow)));
    const int bottom
        = std::min(m_height - 1, static_cast<int>(std::ceil(static_cast<float>(bounds.bottom()) + grow)));
    if (left > right || top > bottom)
        return;
    const int w = right - left + 1;
    std::vector<uint8_t> cover(static_cast<size_t>(w) * static_cast<size_t>(bottom - top + 1));
    for (const Segment& s : segments) {
        const float bx = s.ax + s.ex * s.len;
        const float by = s.ay + s.ey * s.len;
        const int x0 = std::max(left, static_cast<int>(std::floor(std::min(s.ax, bx) - grow)));
        const int x1 = std::min(right, static_cast<int>(std::ceil(std::max(s.ax, bx) + grow)));
        const int y0 = std::max(top, static_cast<int>(std::floor(std::min(s.ay, by) - grow)));
        const int y1 = std::min(bottom, static_cast<int>(std::ceil(std::max(s.ay, by) + grow)));
        for (int y = y0; y <= y1; ++y) {
            uint8_t* row = cover.data() + static_cast<ptrdiff_t>(y - top) * w - left;
            for (int x = x0; x <= x1; ++x) {
                const auto c
                    = static_cast<uint32_t>(std::min(coverage(s.distance(static_cast<float>(x) + 0.5F,
                                                         static_cast<float>(y) + 0.5F, half)),
                                                std::min(2 * half, 1.0F))
                            * 255.0F
                        + 0.5F);
                row[x] = static_cast<uint8_t>(std::max<uint32_t>(row[x], c));
            }
        }
    }
    const uint32_t premultiplied = qPremultiply(color.rgba());
    if (premultiplied == 0 && blend != Blend::source)
        return;
    const Canvas canvas {m_bits, m_bytesPerLine, m_width, m_height, m_scale};
    for (int y = top; y <= bottom; ++y) {
        uint32_t* row = canvas.row(y);
        const uint8_t* c = cover.data() + static_cast<ptrdiff_t>(y - top) * w - left;
        for (int x = left; x <= right; ++x) {
            if (c[x] == 0)
                continue;
            switch (blend) {
            case Blend::source:
                put<Blend::source>(row[x], premultiplied, c[x]);
                break;
            case Blend::sourceOver:
                put<Blend::sourceOver>(row[x], premultiplied, c[x]);
                break;
            case Blend::destinationOver:
                put<Blend::destinationOver>(row[x], premultiplied, c[x]);
                break;
            }
        }
    }
}
