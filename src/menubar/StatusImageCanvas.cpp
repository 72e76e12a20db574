#include "menubar/StatusImageCanvas.h"

#include "menubar/ShapeRaster.h"
#include "menubar/StatusImageShapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// An 8-bit plane with a zero border as wide as a blur reaches, so that no pass needs bounds
// checks and the contrast shadow's offset can read above the top row.
struct AlphaPlane {
    int width = 0;
    int height = 0;
    int border = 0;
    std::vector<uint8_t> values;

    int stride() const { return width + 2 * border; }
    int rows() const { return height + 2 * border; }
    uint8_t* row(int y) { return values.data() + static_cast<ptrdiff_t>(y + border) * stride() + border; }
    const uint8_t* row(int y) const
    {
        return values.data() + static_cast<ptrdiff_t>(y + border) * stride() + border;
    }
};

// One box pass of span 2R + 1 over the whole padded plane, `step` apart: 1 along the rows, the
// stride down the columns. The reach of all passes fits in the border, so the result is the
// blur of the zero-extended image.
template<int R> void boxPass(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int step)
{
    constexpr int span = 2 * R + 1;
    // Division by the span as a 16-bit high multiplication, exact for every sum of 8-bit values.
    constexpr uint32_t reciprocal = (65536 + span - 1) / span;
    const ptrdiff_t reach = static_cast<ptrdiff_t>(R) * step;
    const ptrdiff_t count = static_cast<ptrdiff_t>(in.size()) - 2 * reach;
    const uint8_t* __restrict src = in.data();
    uint8_t* __restrict dst = out.data() + reach;
    for (ptrdiff_t i = 0; i < count; ++i) {
        uint16_t sum = span / 2;
        for (int k = 0; k < span; ++k)
            sum = static_cast<uint16_t>(sum + src[i + k * step]);
        dst[i] = static_cast<uint8_t>((static_cast<uint32_t>(sum) * reciprocal) >> 16);
    }
    std::fill(out.begin(), out.begin() + reach, uint8_t {0});
    std::fill(out.end() - reach, out.end(), uint8_t {0});
}

// Two box passes down the columns and two along the rows: a tent, close enough to a Gaussian
// at this size.
template<int R> void blurPlane(AlphaPlane& plane)
{
    std::vector<uint8_t> scratch(plane.values.size());
    for (const int step : {plane.stride(), 1}) {
        for (int round = 0; round < 2; ++round) {
            boxPass<R>(plane.values, scratch, step);
            plane.values.swap(scratch);
        }
    }
}

// The alpha channel of `image` blurred like a Gaussian of `sigma` pixels.
AlphaPlane blurredAlpha(const QImage& image, qreal sigma)
{
    // The box radius whose two passes come closest to the Gaussian's variance, 2r(r + 1)/3; both
    // shadows ask for two.
    const int radius
        = std::clamp(static_cast<int>(std::lround((std::sqrt(6 * sigma * sigma + 1) - 1) / 2)), 1, 3);
    AlphaPlane plane {
        .width = image.width(), .height = image.height(), .border = 2 * radius + 2, .values = {}};
    plane.values.assign(static_cast<size_t>(plane.stride()) * static_cast<size_t>(plane.rows()), 0);
    for (int y = 0; y < plane.height; ++y) {
        const auto* __restrict src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* __restrict dst = plane.row(y);
        for (int x = 0; x < plane.width; ++x)
            dst[x] = static_cast<uint8_t>(src[x] >> 24);
    }
    switch (radius) {
    case 1:
        blurPlane<1>(plane);
        break;
    case 2:
        blurPlane<2>(plane);
        break;
    default:
        blurPlane<3>(plane);
        break;
    }
    return plane;
}

// v / 255 rounded, for v up to 255 * 255, in 16-bit shifts and adds that vectorise.
constexpr uint16_t div255(uint16_t v)
{
    v = static_cast<uint16_t>(v + 128);
    return static_cast<uint16_t>((v + (v >> 8)) >> 8);
}
static_assert(
    div255(255 * 255) == 255 && div255(127) == 0 && div255(128) == 1 && div255(382) == 1 && div255(383) == 2);

} // namespace

namespace StatusImageCanvas {

using namespace StatusImageShapes;

QImage blankImage(qreal widthPt, qreal pixelRatio)
{
    // A ratio that is no number or none a screen has falls back to one pixel per point.
    const qreal ratio = std::isfinite(pixelRatio) && pixelRatio >= 0.5 && pixelRatio <= 8 ? pixelRatio : 1.0;
    QImage image(static_cast<int>(std::ceil(widthPt * ratio)), static_cast<int>(std::ceil(H * ratio)),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    return image;
}

void preparePainter(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // QPainter scales to an image's pixel ratio only when it is above one. A short tray slot gets
    // an image of fewer pixels than points: its texts and paths shrink with its shapes, which
    // follow the ratio themselves.
    const qreal ratio = painter.device()->devicePixelRatio();
    if (ratio < 1)
        painter.scale(ratio, ratio);
}

void putContrastShadowUnder(QImage& image, bool isDarkMenuBar)
{
    const qreal dpr = image.devicePixelRatio();
    const bool white = !isDarkMenuBar; // else black
    const uint16_t opacity = isDarkMenuBar ? 140 : 191; // 0.55 or 0.75 of 255
    const qreal down = (isDarkMenuBar ? 0.5 : 0.4) * dpr;
    const qreal blur = isDarkMenuBar ? 2.2 : 1.8;
    const AlphaPlane mask = blurredAlpha(image, blur / 2 * dpr);
    const int shift = static_cast<int>(std::floor(down));
    // The shares of the row below and above for a fractional offset, in 8-bit fixed point.
    const auto farShare = static_cast<uint16_t>(std::lround((down - shift) * 256));
    const auto nearShare = static_cast<uint16_t>(256 - farShare);
    std::vector<uint8_t> shade(static_cast<size_t>(mask.width));
    for (int y = 0; y < mask.height; ++y) {
        // The shadow's alpha along the row, in 16-bit arithmetic, which vectorises eight wide:
        // every product and sum here stays below 2^16.
        const uint8_t* __restrict near = mask.row(y - shift);
        const uint8_t* __restrict far = mask.row(y - shift - 1);
        uint8_t* __restrict alpha = shade.data();
        for (int x = 0; x < mask.width; ++x) {
            const auto coverage
                = static_cast<uint16_t>(static_cast<uint16_t>(static_cast<uint16_t>(near[x] * nearShare)
                                            + static_cast<uint16_t>(far[x] * farShare))
                    >> 8);
            alpha[x] = static_cast<uint8_t>(div255(static_cast<uint16_t>(opacity * coverage)));
        }
        // What the shadow adds where the pixel leaves room, premultiplied.
        auto* __restrict pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < mask.width; ++x) {
            const QRgb dst = pixels[x];
            const uint32_t add = div255(static_cast<uint16_t>(alpha[x] * (255 - (dst >> 24))));
            pixels[x] = dst + (add << 24) + (white ? (add << 16) | (add << 8) | add : 0);
        }
    }
}

void tintInBase(QImage& image, const QColor& base)
{
    // The base colour is the same image after image: its table is made once.
    thread_local std::optional<QRgb> tableBase;
    thread_local std::array<QRgb, 256> premultiplied {};
    const QRgb rgb = base.rgb();
    if (tableBase != rgb) {
        for (int a = 0; a < 256; ++a)
            premultiplied[static_cast<size_t>(a)]
                = qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), a));
        tableBase = rgb;
    }
    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype count = image.sizeInBytes() / qsizetype(sizeof(QRgb));
    for (qsizetype i = 0; i < count; ++i)
        pixels[i] = premultiplied[pixels[i] >> 24];
}

void putBackgroundCapsuleUnder(
    QPainter& painter, qreal width, double opacity, const MenuBarPalette& palette, bool isDarkMenuBar)
{
    if (!(opacity > 0.01))
        return;
    const QRectF capsule = upRect(0.5, 1.5, width - 1, 19);
    ShapeRaster raster = shapes(painter);
    raster.strokeRoundedRect(capsule, 5.5, 0.5,
        withAlpha(palette.base, opacity * (isDarkMenuBar ? 0.45 : 0.30)),
        ShapeRaster::Blend::destinationOver);
    raster.fillRoundedRect(capsule, 5.5, withAlpha(palette.base, opacity * (isDarkMenuBar ? 0.38 : 0.24)),
        ShapeRaster::Blend::destinationOver);
}

} // namespace StatusImageCanvas
