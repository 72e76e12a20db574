#include "menubar/StatusItemRenderer.h"

#include "menubar/ShapeRaster.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/MetricFormatter.h"
#include "models/NumberText.h"
#include "models/ThermalHealthState.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QMultiHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Resources of a static library are linked in only when something names their initialiser,
// which has to happen outside any namespace.
static void initMenuBarFontResources()
{
    Q_INIT_RESOURCE(MenuBarFonts);
}

namespace {

using Alignment = StatusItemRenderer::Alignment;
constexpr qreal H = StatusItemRenderer::imageHeight;
constexpr qreal dpr = StatusItemRenderer::devicePixelRatio;

// The bundled Nunito faces, registered on first use. Their files name the family themselves,
// so the family is taken from what the font database reports rather than assumed.
const QString& roundedFamily()
{
    static const QString family = [] {
        initMenuBarFontResources();
        QString name;
        const QDir dir(QStringLiteral(":/mireval/fonts"));
        for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (name.isEmpty() && !families.isEmpty())
                name = families.first();
        }
        return name.isEmpty() ? QStringLiteral("Nunito") : name;
    }();
    return family;
}

// Texts are laid out against a 72-dpi device, so a font's point size is its size in logical
// pixels, the unit of the image geometry.
const QPaintDevice& referenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(72.0 / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

// y-up points and rectangles in the painter's y-down space.
QPointF up(qreal x, qreal y)
{
    return {x, H - y};
}

QRectF upRect(qreal x, qreal y, qreal w, qreal h)
{
    return {x, H - y - h, w, h};
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// The ink box of one glyph, y-down from its origin. Outlines are costly to build and the images
// show a few dozen glyphs over and over, so each box is worked out once per font face. The held
// QRawFont keeps its face alive, so a face's identity cannot be taken over by another.
QRectF glyphBox(const QRawFont& font, quint32 glyph)
{
    struct Entry {
        QRawFont font;
        quint32 glyph = 0;
        QRectF box;
    };
    thread_local QMultiHash<size_t, Entry> boxes;
    const size_t key = qHash(font, glyph);
    for (auto it = boxes.constFind(key); it != boxes.cend() && it.key() == key; ++it) {
        if (it->glyph == glyph && it->font == font)
            return it->box;
    }
    // Every face and glyph the images use fit many times over; anything beyond is not kept.
    if (boxes.size() > 4096)
        boxes.clear();
    const QRectF box = font.pathForGlyph(glyph).boundingRect();
    boxes.insert(key, Entry {font, glyph, box});
    return box;
}

// One line of text laid out once, measured and drawn from the same glyphs.
class TextLine {
public:
    TextLine(const QString& text, const QFont& font)
        : m_layout(text, font, &referenceDevice())
    {
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        m_layout.endLayout();
        if (m_line.isValid())
            m_runs = m_layout.glyphRuns();
    }

    qreal width() const { return m_line.isValid() ? m_line.horizontalAdvance() : 0; }

    // The union of the glyph outlines, y-up, relative to the origin on the baseline.
    QRectF glyphBounds() const
    {
        QRectF bounds;
        for (const QGlyphRun& run : m_runs) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                const QRectF glyph = glyphBox(font, glyphs[i]);
                if (!glyph.isEmpty())
                    bounds |= glyph.translated(positions[i]);
            }
        }
        if (bounds.isNull())
            return {};
        const qreal baseline = m_line.ascent();
        return {bounds.x(), baseline - bounds.bottom(), bounds.width(), bounds.height()};
    }

    void draw(QPainter& painter, QPointF originUp, const QColor& color) const
    {
        if (!m_line.isValid())
            return;
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(color);
        const QPointF topLeft(originUp.x(), H - originUp.y() - m_line.ascent());
        for (const QGlyphRun& run : m_runs)
            painter.drawGlyphRun(topLeft, run);
    }

private:
    QTextLayout m_layout;
    QTextLine m_line;
    QList<QGlyphRun> m_runs;
};

qreal capHeight(const QFont& font)
{
    // A handful of fonts, asked for on every redraw.
    thread_local std::vector<std::pair<QFont, qreal>> heights;
    for (const auto& [known, height] : heights) {
        if (known == font)
            return height;
    }
    const qreal height = QFontMetricsF(font, &referenceDevice()).capHeight();
    if (heights.size() < 64)
        heights.emplace_back(font, height);
    return height;
}

// Placeholder texts and Chinese sit on their ink rather than on the cap height.
bool centresOnInk(const QString& text)
{
    if (text == u"--" || text == u"--°" || text == u"--%")
        return true;
    for (const char32_t c : text.toUcs4()) {
        if (c >= 0x4E00 && c <= 0x9FFF)
            return true;
    }
    return false;
}

// A text on a baseline shared with others, starting at `x`.
void drawAt(QPainter& painter, const TextLine& line, const QColor& color, qreal x, qreal baseline)
{
    if (painter.isActive())
        line.draw(painter, {x, baseline}, color);
}

// Opaque colours are painted in Source mode: an opaque colour hides what lies under it either
// way, and Source skips the raster engine's hand-over of span batches to its thread pool, which
// costs more than shapes this small. Translucent colours are painted over what is there, unless
// the caller knows the place is still empty.
void setMode(QPainter& painter, const QColor& color, bool ontoEmpty)
{
    painter.setCompositionMode(color.alpha() == 255 || ontoEmpty ? QPainter::CompositionMode_Source
                                                                 : QPainter::CompositionMode_SourceOver);
}

void fill(QPainter& painter, const QPainterPath& path, const QColor& color, bool ontoEmpty = false)
{
    setMode(painter, color, ontoEmpty);
    painter.fillPath(path, color);
}

void fillUp(QPainter& painter, const QRectF& rectUp, const QColor& color)
{
    setMode(painter, color, false);
    painter.fillRect(
        QRectF(rectUp.x(), H - rectUp.y() - rectUp.height(), rectUp.width(), rectUp.height()), color);
}

// Circles, arcs, rounded rectangles and round-capped lines are drawn from their distance fields,
// straight into the image the painter paints on.
ShapeRaster shapes(QPainter& painter)
{
    Q_ASSERT(painter.device()->devType() == QInternal::Image);
    return ShapeRaster(*static_cast<QImage*>(painter.device()));
}

ShapeRaster::Blend blendFor(const QColor& color, bool ontoEmpty)
{
    return color.alpha() == 255 || ontoEmpty ? ShapeRaster::Blend::source : ShapeRaster::Blend::sourceOver;
}

void fillRounded(
    QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, bool ontoEmpty = false)
{
    shapes(painter).fillRoundedRect(rect, radius, color, blendFor(color, ontoEmpty));
}

void strokeRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width,
    bool ontoEmpty = false)
{
    shapes(painter).strokeRoundedRect(rect, radius, width, color, blendFor(color, ontoEmpty));
}

// Lines and curves, with round joins.
void stroke(QPainter& painter, const QPainterPath& path, qreal width, Qt::PenCapStyle cap,
    const QColor& color, bool ontoEmpty = false)
{
    shapes(painter).strokePath(path, width, cap, color, blendFor(color, ontoEmpty));
}

// With round caps.
void strokeArc(QPainter& painter, QPointF centerUp, qreal radius, StatusItemRenderer::Arc arc,
    const QColor& color, qreal width, bool ontoEmpty = false)
{
    shapes(painter).strokeArc(up(centerUp.x(), centerUp.y()), radius, arc.startDegrees, arc.sweepDegrees,
        width, color, blendFor(color, ontoEmpty));
}

void strokeCircle(QPainter& painter, QPointF centerUp, qreal radius, const QColor& color, qreal width,
    bool ontoEmpty = false)
{
    shapes(painter).strokeCircle(
        up(centerUp.x(), centerUp.y()), radius, width, color, blendFor(color, ontoEmpty));
}

// A vertical arrow on the line x = a: the shaft, and the head whose wings sit at `wingY` and whose
// tip is at `tipY`.
void strokeArrow(QPainter& painter, qreal a, qreal shaftFrom, qreal shaftTo, qreal wingY, qreal tipY,
    qreal width, const QColor& color)
{
    QPainterPath shaft;
    shaft.moveTo(up(a, shaftFrom));
    shaft.lineTo(up(a, shaftTo));
    stroke(painter, shaft, width, Qt::RoundCap, color, true);
    QPainterPath head;
    head.moveTo(up(a - 2.15, wingY));
    head.lineTo(up(a, tipY));
    head.lineTo(up(a + 2.15, wingY));
    stroke(painter, head, width, Qt::RoundCap, color);
}

// --- Readings as the images show them

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Temperatures outside 5...130 °C are no readings anywhere in the program.
std::optional<double> usableCelsius(const std::optional<double>& celsius)
{
    if (celsius && std::isfinite(*celsius) && *celsius >= 5 && *celsius <= 130)
        return celsius;
    return std::nullopt;
}

double inUnit(double celsius, TemperatureUnit unit)
{
    return unit == TemperatureUnit::fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
}

// "%.0f" of a fan speed, negative speeds as 0; "--" for a speed that is not a number. The
// speed is held to five digits so that a broken reading cannot run across the image.
QString fanSpeedText(double rpm)
{
    if (!std::isfinite(rpm))
        return QStringLiteral("--");
    return NumberText::fixed(std::clamp(rpm, 0.0, 99'999.0), 0);
}

// "%.0f%%" of a percentage held to 0...100, or `placeholder` for one that is not a number.
QString wholePercentText(double percent)
{
    if (!std::isfinite(percent))
        return QStringLiteral("--%");
    return NumberText::fixed(std::clamp(percent, 0.0, 100.0), 0) + u'%';
}

// A rate as the compact rate text shows it. Not-a-number and infinite rates read as 0, like the
// formatter's own rule for not-a-number, and no rate goes beyond "99.9G", the widest text of a
// real link, so that a broken reading stays beside its arrow.
QString rateText(double bytesPerSecond, bool useBits)
{
    const double limit = useBits ? 99.9e9 / 8 : 99.9 * 1024 * 1024 * 1024;
    return MetricFormatter::speed(std::clamp(finiteOr(bytesPerSecond, 0), 0.0, limit), useBits, true);
}

double clampedOpacity(double opacity)
{
    return std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
}

bool isRing(MenuBarModuleKind kind)
{
    return kind == MenuBarModuleKind::cpu || kind == MenuBarModuleKind::memory
        || kind == MenuBarModuleKind::gpu;
}

// --- Making an image

QImage blankImage(qreal widthPt)
{
    QImage image(static_cast<int>(std::ceil(widthPt * dpr)), static_cast<int>(H * dpr),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    return image;
}

void preparePainter(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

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

// The contrast shadow, put under what `image` already holds: its ink blurred, in the shadow
// colour, moved down by the offset.
void putContrastShadowUnder(QImage& image, bool isDarkMenuBar)
{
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

// Template images carry only alpha; their colour is the menu bar's base colour.
void tintInBase(QImage& image, const QColor& base)
{
    std::array<QRgb, 256> premultiplied {};
    for (int a = 0; a < 256; ++a)
        premultiplied[static_cast<size_t>(a)] = qPremultiply(qRgba(base.red(), base.green(), base.blue(), a));
    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype count = image.sizeInBytes() / qsizetype(sizeof(QRgb));
    for (qsizetype i = 0; i < count; ++i)
        pixels[i] = premultiplied[pixels[i] >> 24];
}

// Drawn after the rest, under it.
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

struct ImageSetup {
    qreal width = 0;
    bool isDarkMenuBar = true;
    bool isTemplate = true;
    bool contrastShadow = false;
    std::optional<double> capsuleOpacity {};
};

// `draw` with, under it, the contrast shadow (when asked) and under both the capsule (when
// asked). Drawing the lower layers last keeps everything in one image.
template<typename Draw>
StatusItemImage makeImage(const ImageSetup& setup, const MenuBarPalette& palette, Draw&& draw)
{
    QImage canvas = blankImage(setup.width);
    {
        QPainter painter(&canvas);
        preparePainter(painter);
        draw(painter);
    }
    if (setup.contrastShadow)
        putContrastShadowUnder(canvas, setup.isDarkMenuBar);
    if (setup.capsuleOpacity) {
        QPainter painter(&canvas);
        preparePainter(painter);
        putBackgroundCapsuleUnder(painter, setup.width, *setup.capsuleOpacity, palette, setup.isDarkMenuBar);
    }
    if (setup.isTemplate)
        tintInBase(canvas, palette.base);
    return StatusItemImage {.image = canvas, .isTemplate = setup.isTemplate, .widthPt = setup.width};
}

// --- Glyphs of the single-icon layout

void drawDialRing(QPainter& painter, qreal cx, qreal cy, const QString& display, double fraction,
    std::optional<QChar> tag, const QColor& activeColor, const QColor& digitColor, const QColor& trackColor,
    const QColor& tagColor)
{
    const qreal size = display.size() <= 1 ? 8.6 : display.size() == 2 ? 7.6 : 6.4;
    const QFont font = StatusItemRenderer::roundedFont(size, QFont::Bold, true);
    constexpr qreal radius = 8.4;
    const StatusItemRenderer::Arc level = StatusItemRenderer::dialRingFill(fraction, tag.has_value());
    // The track is the first thing drawn in its place.
    if (tag) {
        strokeArc(painter, {cx, cy}, radius, {236, -292}, trackColor, 1.75, true);
        strokeArc(painter, {cx, cy}, radius, level, activeColor, 1.9);
        StatusItemRenderer::drawCenteredInBand(
            painter, display, font, digitColor, cx - 9, 18, cy + 0.35, Alignment::center);
        StatusItemRenderer::drawCenteredInBand(painter, QString(*tag),
            StatusItemRenderer::roundedFont(5.2, QFont::ExtraBold, false), tagColor, cx - 6, 12, cy - 8.2,
            Alignment::center);
    } else {
        strokeCircle(painter, {cx, cy}, radius, trackColor, 1.75, true);
        strokeArc(painter, {cx, cy}, radius, level, activeColor, 1.9);
        StatusItemRenderer::drawCenteredInBand(
            painter, display, font, digitColor, cx - 9, 18, cy, Alignment::center);
    }
}

// Four curved blades round a hub.
void drawFanOutlineIcon(QPainter& painter, qreal cx, qreal cy, qreal pointSize, const QColor& color)
{
    const qreal r = pointSize * 0.54;
    const qreal hub = r * 0.22;
    QPainterPath blades;
    for (int k = 0; k < 4; ++k) {
        const qreal a = qDegreesToRadians(45.0 + 90.0 * k);
        const qreal c = std::cos(a);
        const qreal s = std::sin(a);
        const auto at = [&](qreal u, qreal v) { return up(cx + u * c - v * s, cy + u * s + v * c); };
        blades.moveTo(at(hub, 0));
        blades.cubicTo(at(0.3 * r, 0.62 * r), at(0.9 * r, 0.6 * r), at(r, 0.14 * r));
        blades.cubicTo(at(0.96 * r, -0.18 * r), at(0.44 * r, -0.12 * r), at(hub, 0));
        blades.closeSubpath();
    }
    stroke(painter, blades, 1, Qt::FlatCap, color);
    const qreal hubRadius = std::max(hub, 1.1);
    strokeCircle(painter, {cx, cy}, hubRadius, color, 1);
}

void drawMonochromeBolt(QPainter& painter, qreal originX, qreal centerY, const QColor& color)
{
    const qreal x = originX;
    const qreal y0 = centerY - 3.9;
    QPainterPath bolt;
    bolt.moveTo(up(x + 3.1, y0 + 7.8));
    bolt.lineTo(up(x + 0.2, y0 + 3.65));
    bolt.lineTo(up(x + 2.25, y0 + 3.65));
    bolt.lineTo(up(x + 1.65, y0));
    bolt.lineTo(up(x + 4.65, y0 + 4.15));
    bolt.lineTo(up(x + 2.6, y0 + 4.15));
    bolt.closeSubpath();
    fill(painter, bolt, color);
    stroke(painter, bolt, 0.45, Qt::RoundCap, color);
}

void drawMiniSparkline(QPainter& painter, const std::vector<double>& values, double maxVal,
    const QRectF& rectUp, const QColor& color)
{
    strokeRounded(painter, upRect(rectUp.x(), rectUp.y(), rectUp.width(), rectUp.height()), 3,
        withAlpha(color, 0.22), 0.75, true);
    const std::vector<QPointF> points = StatusItemRenderer::sparklinePoints(values, maxVal, rectUp);
    if (points.size() < 2)
        return;
    const qreal floor = rectUp.y() + 1;
    QPainterPath line;
    QPainterPath area;
    area.moveTo(up(points.front().x(), floor));
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF p = up(points[i].x(), points[i].y());
        if (i == 0)
            line.moveTo(p);
        else
            line.lineTo(p);
        area.lineTo(p);
    }
    area.lineTo(up(points.back().x(), floor));
    area.closeSubpath();
    fill(painter, area, withAlpha(color, 0.25));
    stroke(painter, line, 1.2, Qt::FlatCap, color);
}

} // namespace

// --- Shared

MenuBarPalette StatusItemRenderer::palette(bool isDarkMenuBar)
{
    if (isDarkMenuBar) {
        const QColor white(255, 255, 255);
        return MenuBarPalette {
            .base = white,
            .subtle = withAlpha(white, 0.78),
            .track = withAlpha(white, 0.28),
            .divider = withAlpha(white, 0.30),
            .blue = QColor(138, 218, 255),
            .purple = QColor(214, 186, 255),
            .green = QColor(122, 245, 170),
            .cyan = QColor(126, 240, 255),
            .warning = QColor(255, 204, 102),
            .critical = QColor(255, 138, 128),
        };
    }
    const QColor ink(18, 23, 33);
    return MenuBarPalette {
        .base = ink,
        .subtle = withAlpha(ink, 0.72),
        .track = withAlpha(ink, 0.20),
        .divider = withAlpha(ink, 0.26),
        .blue = QColor(0, 96, 208),
        .purple = QColor(90, 36, 212),
        .green = QColor(12, 128, 56),
        .cyan = QColor(4, 114, 144),
        .warning = QColor(198, 92, 0),
        .critical = QColor(206, 38, 28),
    };
}

bool StatusItemRenderer::needsColorRendering(
    const std::vector<MetricSeverity>& severities, MenuBarColorStrategy strategy)
{
    switch (strategy) {
    case MenuBarColorStrategy::monochromeAlways:
        return false;
    case MenuBarColorStrategy::colorfulAlways:
        return true;
    case MenuBarColorStrategy::alertTintOnly:
        return std::any_of(severities.begin(), severities.end(),
            [](MetricSeverity s) { return s != MetricSeverity::normal; });
    }
    return false;
}

MetricSeverity StatusItemRenderer::severityForMinimalItem(
    MenuBarModuleKind kind, const MenuBarReadings& readings)
{
    switch (kind) {
    case MenuBarModuleKind::cpu:
        return readings.cpuSeverity;
    case MenuBarModuleKind::memory:
        return readings.memorySeverity;
    case MenuBarModuleKind::thermal:
        return readings.thermalSeverity;
    case MenuBarModuleKind::fan:
        return readings.fanSeverity;
    case MenuBarModuleKind::network:
        return MetricSeverity::normal;
    case MenuBarModuleKind::gpu: {
        const std::optional<double>& utilization = readings.gpu.deviceUtilization;
        return utilization && *utilization >= 85 ? MetricSeverity::warning : MetricSeverity::normal;
    }
    case MenuBarModuleKind::battery: {
        const BatteryMetrics& battery = readings.battery;
        if (!battery.isPresent || battery.isPluggedIn)
            return MetricSeverity::normal;
        if (battery.chargePercent < 10)
            return MetricSeverity::critical;
        if (battery.chargePercent < 20)
            return MetricSeverity::warning;
        return MetricSeverity::normal;
    }
    }
    return MetricSeverity::normal;
}

QColor StatusItemRenderer::gradedColor(MenuBarColorStrategy strategy, MetricSeverity severity,
    const QColor& monochrome, const QColor& accent, const MenuBarPalette& palette)
{
    if (strategy == MenuBarColorStrategy::monochromeAlways)
        return monochrome;
    switch (severity) {
    case MetricSeverity::warning:
        return palette.warning;
    case MetricSeverity::critical:
        return palette.critical;
    case MetricSeverity::normal:
        break;
    }
    return strategy == MenuBarColorStrategy::colorfulAlways ? accent : monochrome;
}

QFont StatusItemRenderer::roundedFont(qreal size, QFont::Weight weight, bool tabularDigits)
{
    // Qt 6.4 cannot switch font features; Nunito's figures are tabular by default.
    Q_UNUSED(tabularDigits);
    // The images use a dozen sizes; a font kept keeps its resolved face, which a new one would
    // look up again through the font database on every redraw.
    struct Known {
        qreal size;
        QFont::Weight weight;
        QFont font;
    };
    thread_local std::vector<Known> fonts;
    for (const Known& known : fonts) {
        if (known.size == size && known.weight == weight)
            return known.font;
    }
    QFont font;
    font.setFamilies(
        {roundedFamily(), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSizeF(size);
    font.setWeight(weight);
    // Unhinted outlines keep the widths linear in the size, as the layout arithmetic expects.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Bound to the device the texts are laid out on, a layout takes the font as it is, with the
    // face it has found, instead of resolving a copy of its own every time.
    font = QFont(font, &referenceDevice());
    if (fonts.size() < 64)
        fonts.push_back(Known {size, weight, font});
    return font;
}

qreal StatusItemRenderer::measureWidth(const QString& text, const QFont& font)
{
    return TextLine(text, font).width();
}

StatusItemRenderer::TextExtents StatusItemRenderer::textExtents(const QString& text, const QFont& font)
{
    const TextLine line(text, font);
    return TextExtents {
        .width = line.width(), .glyphBounds = line.glyphBounds(), .capHeight = capHeight(font)};
}

QPointF StatusItemRenderer::bandOrigin(
    const QString& text, const TextExtents& extents, qreal x, qreal width, qreal centerY, Alignment alignment)
{
    const QRectF& ink = extents.glyphBounds;
    const qreal mid
        = centresOnInk(text) && ink.height() > 0.1 ? ink.y() + ink.height() / 2 : extents.capHeight / 2;
    qreal start = x;
    switch (alignment) {
    case Alignment::left:
        break;
    case Alignment::right:
        start = x + width - extents.width;
        break;
    case Alignment::center:
        start = ink.width() > 0.1 ? x + (width - ink.width()) / 2 - ink.x() : x + (width - extents.width) / 2;
        break;
    }
    return {start, centerY - mid};
}

void StatusItemRenderer::drawCenteredInBand(QPainter& painter, const QString& text, const QFont& font,
    const QColor& color, qreal x, qreal width, qreal centerY, Alignment alignment)
{
    if (!painter.isActive())
        return;
    const TextLine line(text, font);
    // The ink is needed only where it places the text.
    const bool needsInk = alignment == Alignment::center || centresOnInk(text);
    const TextExtents extents {.width = line.width(),
        .glyphBounds = needsInk ? line.glyphBounds() : QRectF(),
        .capHeight = capHeight(font)};
    line.draw(painter, bandOrigin(text, extents, x, width, centerY, alignment), color);
}

// --- Two-row layout

StatusItemRenderer::CompactSamples StatusItemRenderer::compactSamples()
{
    // Fixed texts in the bundled font: measured once.
    static const CompactSamples samples = [] {
        const auto w = [](const char16_t* text, qreal size, bool tabular) {
            return measureWidth(QString::fromUtf16(text), roundedFont(size, QFont::DemiBold, tabular));
        };
        return CompactSamples {
            .value = w(u"99%", 9, true),
            .fanWithTemp = w(u"9999", 8.6, true),
            .unitWithFan = w(u"°C", 8.2, false),
            .rpmWithTemp = w(u"rpm", 6.8, false),
            .tempAlone = w(u"100°", 10.5, true),
            .fanAlone = w(u"9999", 9.5, true),
            .rpmAlone = w(u"rpm", 7.2, false),
            .rate = w(u"999M", 8.5, true),
        };
    }();
    return samples;
}

StatusItemRenderer::CompactBands StatusItemRenderer::compactBands(
    bool showTemp, bool showFan, bool showNetwork, const CompactSamples& s)
{
    CompactBands bands;
    bands.value = std::ceil(s.value);
    if (showTemp && showFan)
        bands.middle
            = std::ceil(s.fanWithTemp) + 1.4 + std::max(std::ceil(s.unitWithFan), std::ceil(s.rpmWithTemp));
    else if (showTemp)
        bands.middle = std::ceil(s.tempAlone);
    else if (showFan)
        bands.middle = std::ceil(s.fanAlone) + 1.6 + std::ceil(s.rpmAlone);
    bands.rate = std::ceil(s.rate);
    bands.width = std::ceil(bands.value + 9 + 13 + (showTemp || showFan ? bands.middle + 11.75 : 0)
        + (showNetwork ? bands.rate + 7 + 11.75 : 0));
    return bands;
}

QString StatusItemRenderer::compactPercentText(double percent)
{
    if (!std::isfinite(percent))
        return QStringLiteral("--%");
    return NumberText::fixed(std::clamp(percent, 0.0, 99.0), 0).rightJustified(2, u' ') + u'%';
}

StatusItemRenderer::CompactColors StatusItemRenderer::compactColors(MenuBarColorStrategy strategy,
    const MenuBarReadings& readings, bool fanWithTemperature, const MenuBarPalette& palette)
{
    CompactColors colors;
    colors.cpu = gradedColor(strategy, readings.cpuSeverity, palette.base, palette.blue, palette);
    colors.memory = gradedColor(strategy, readings.memorySeverity, palette.base, palette.purple, palette);
    colors.temperature
        = gradedColor(strategy, readings.thermalSeverity, palette.base, palette.green, palette);
    if (fanWithTemperature) {
        colors.fan = gradedColor(strategy, readings.fanSeverity, palette.subtle, palette.cyan, palette);
        colors.rpm = colors.fan;
    } else {
        colors.fan = gradedColor(strategy, readings.fanSeverity, palette.base, palette.cyan, palette);
        colors.rpm = withAlpha(colors.fan, 0.82);
    }
    return colors;
}

StatusItemImage StatusItemRenderer::renderCompactStack(const MetricsStore& store, bool isDarkMenuBar)
{
    return renderCompactStack(MenuBarReadings::from(store), store.settings(), isDarkMenuBar);
}

StatusItemImage StatusItemRenderer::renderCompactStack(
    const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar)
{
    const bool showTemp = settings.compactShowTemp();
    const std::optional<FanReading> fan = readings.thermal.primaryFan();
    const bool showFan = settings.compactShowFan() && fan.has_value();
    const bool showMiddle = showTemp || showFan;
    const bool showNetwork = settings.compactShowNetwork();
    const TemperatureUnit unit = settings.temperatureUnit();
    const MenuBarColorStrategy strategy = settings.colorStrategy();

    const CompactSamples samples = compactSamples();
    const CompactBands bands = compactBands(showTemp, showFan, showNetwork, samples);
    const bool useColor
        = needsColorRendering({readings.cpuSeverity, readings.memorySeverity,
                                  showTemp ? readings.thermalSeverity : MetricSeverity::normal,
                                  showFan ? readings.fanSeverity : MetricSeverity::normal},
            strategy);
    const MenuBarPalette pal = palette(isDarkMenuBar);
    const CompactColors colors = compactColors(strategy, readings, showTemp && showFan, pal);
    const std::optional<double> celsius = usableCelsius(readings.thermal.primaryCelsius);
    const QString cpuText = compactPercentText(readings.cpu.totalUsage);
    const QString memoryText = compactPercentText(readings.memory.usedPercent());
    const QString fanText = fan ? fanSpeedText(fan->currentRPM) : QString();
    const bool useBits = settings.networkSpeedInBits();

    const ImageSetup setup {.width = bands.width,
        .isDarkMenuBar = isDarkMenuBar,
        .isTemplate = !useColor,
        .contrastShadow = useColor,
        .capsuleOpacity = clampedOpacity(settings.menuBarBackgroundOpacity())};
    return makeImage(setup, pal, [&](QPainter& painter) {
        const QFont labelFont = roundedFont(7.5, QFont::DemiBold, false);
        const QFont valueFont = roundedFont(9, QFont::DemiBold, true);
        drawCenteredInBand(
            painter, QStringLiteral("C"), labelFont, pal.subtle, 6.5, 7, 15.2, Alignment::center);
        drawCenteredInBand(
            painter, cpuText, valueFont, colors.cpu, 15.5, bands.value, 15.2, Alignment::right);
        drawCenteredInBand(
            painter, QStringLiteral("M"), labelFont, pal.subtle, 6.5, 7, 6.8, Alignment::center);
        drawCenteredInBand(
            painter, memoryText, valueFont, colors.memory, 15.5, bands.value, 6.8, Alignment::right);
        qreal x = 15.5 + bands.value;

        if (showMiddle) {
            fillUp(painter, QRectF(x + 5.5, 5, 0.75, 12), pal.divider);
            const qreal m = x + 11.75;
            if (showTemp && showFan) {
                const QFont numberFont = roundedFont(8.8, QFont::DemiBold, true);
                const QFont fanFont = roundedFont(8.6, QFont::DemiBold, true);
                const qreal e = m + std::ceil(samples.fanWithTemp);
                const qreal top = 15.2 - capHeight(numberFont) / 2;
                const TextLine number(
                    celsius ? NumberText::fixed(inUnit(*celsius, unit), 0) : QStringLiteral("--"),
                    numberFont);
                drawAt(painter, number, colors.temperature, e - number.width(), top);
                const TextLine unitText(
                    unit == TemperatureUnit::fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C"),
                    roundedFont(8.2, QFont::DemiBold, false));
                drawAt(painter, unitText, colors.temperature, e + 1.4 - 0.85, top);
                const qreal bottom = 6.8 - capHeight(fanFont) / 2;
                const TextLine speed(fanText, fanFont);
                drawAt(painter, speed, colors.fan, e - speed.width(), bottom);
                drawAt(painter, TextLine(QStringLiteral("rpm"), roundedFont(6.8, QFont::DemiBold, false)),
                    colors.rpm, e + 1.4, bottom);
            } else if (showTemp) {
                const QString text
                    = celsius ? MetricFormatter::temperatureShort(*celsius, unit) : QStringLiteral("--°");
                drawCenteredInBand(painter, text, roundedFont(10.5, QFont::DemiBold, true),
                    colors.temperature, m, bands.middle, 11, Alignment::center);
            } else {
                const QFont fanFont = roundedFont(9.5, QFont::DemiBold, true);
                const qreal baseline = 11 - capHeight(fanFont) / 2;
                const qreal e = m + std::ceil(samples.fanAlone);
                const TextLine speed(fanText, fanFont);
                drawAt(painter, speed, colors.fan, e - speed.width(), baseline);
                drawAt(painter, TextLine(QStringLiteral("rpm"), roundedFont(7.2, QFont::DemiBold, false)),
                    colors.rpm, e + 1.6, baseline);
            }
            x = m + bands.middle;
        }

        if (showNetwork) {
            fillUp(painter, QRectF(x + 5.5, 5, 0.75, 12), pal.divider);
            const qreal n = x + 11.75;
            const qreal a = n + 2.75;
            const QFont rateFont = roundedFont(8.5, QFont::DemiBold, true);
            strokeArrow(painter, a, 17.75, 13.05, 15.05, 12.85, 1.38, pal.base);
            drawCenteredInBand(painter, rateText(readings.network.downloadBytesPerSec, useBits), rateFont,
                pal.base, n + 7, bands.rate, 15.2, Alignment::right);
            strokeArrow(painter, a, 4.25, 8.95, 6.95, 9.15, 1.38, pal.subtle);
            drawCenteredInBand(painter, rateText(readings.network.uploadBytesPerSec, useBits), rateFont,
                pal.subtle, n + 7, bands.rate, 6.8, Alignment::right);
        }
    });
}

// --- Single-icon layout

StatusItemRenderer::SingleIconSamples StatusItemRenderer::singleIconSamples()
{
    // Fixed texts in the bundled font: measured once.
    static const SingleIconSamples samples {
        .temperature = measureWidth(QStringLiteral("100°"), roundedFont(10.8, QFont::Bold, true)),
        .fan = measureWidth(QStringLiteral("9999"), roundedFont(10, QFont::Bold, true)),
        .rate = measureWidth(QStringLiteral("999M"), roundedFont(8.7, QFont::Bold, true)),
    };
    return samples;
}

StatusItemRenderer::SingleIconLayout StatusItemRenderer::singleIconLayout(
    std::vector<MenuBarModuleKind> items, SingleIconBadgeMode badgeMode, const SingleIconSamples& samples)
{
    SingleIconLayout layout;
    layout.items = items.empty() ? std::vector {MenuBarModuleKind::cpu} : std::move(items);
    const auto rings = std::count_if(layout.items.begin(), layout.items.end(), isRing);
    layout.loneRing = layout.items.size() == 1 && isRing(layout.items.front());
    layout.showTags = badgeMode == SingleIconBadgeMode::always
        || (badgeMode == SingleIconBadgeMode::automatic && rings > 1);
    qreal sum = 0;
    for (const MenuBarModuleKind kind : layout.items) {
        qreal width = 21;
        switch (kind) {
        case MenuBarModuleKind::cpu:
        case MenuBarModuleKind::memory:
        case MenuBarModuleKind::gpu:
            break;
        case MenuBarModuleKind::thermal:
            width = std::ceil(std::ceil(samples.temperature) + 10);
            break;
        case MenuBarModuleKind::fan:
            width = std::ceil(std::ceil(samples.fan) + 14.7);
            break;
        case MenuBarModuleKind::network:
            width = std::ceil(std::ceil(samples.rate) + 8.2);
            break;
        case MenuBarModuleKind::battery:
            width = 29;
            break;
        }
        layout.itemWidths.push_back(width);
        sum += width;
    }
    if (layout.loneRing) {
        layout.width = 26;
        layout.itemX = {26.0 / 2 - 10.5};
        return layout;
    }
    const qreal margin = layout.items.size() == 1 ? 3 : 4.5;
    layout.width = std::ceil(2 * margin + sum + 7 * static_cast<qreal>(layout.items.size() - 1));
    qreal x = margin;
    for (const qreal width : layout.itemWidths) {
        layout.itemX.push_back(x);
        x += width + 7;
    }
    return layout;
}

StatusItemRenderer::SingleIconColors StatusItemRenderer::singleIconColors(
    MenuBarModuleKind kind, MetricSeverity severity, MenuBarColorStrategy strategy, bool isDarkMenuBar)
{
    const MenuBarPalette pal = palette(isDarkMenuBar);
    QColor accent = pal.green;
    switch (kind) {
    case MenuBarModuleKind::cpu:
        accent = pal.blue;
        break;
    case MenuBarModuleKind::memory:
        accent = pal.purple;
        break;
    case MenuBarModuleKind::gpu:
    case MenuBarModuleKind::fan:
        accent = pal.cyan;
        break;
    case MenuBarModuleKind::thermal:
    case MenuBarModuleKind::battery:
    case MenuBarModuleKind::network:
        accent = pal.green;
        break;
    }
    const bool colorful = strategy == MenuBarColorStrategy::colorfulAlways;
    const bool normal = severity == MetricSeverity::normal;
    SingleIconColors colors;
    colors.item = gradedColor(strategy, severity, pal.base, accent, pal);
    colors.value = colorful && normal ? pal.base : colors.item;
    colors.tag = normal && !colorful ? pal.subtle : colors.item;
    if (normal && !colorful) {
        colors.batteryOutline = withAlpha(pal.base, isDarkMenuBar ? 0.84 : 0.74);
        colors.batteryLevel = withAlpha(pal.base, isDarkMenuBar ? 0.28 : 0.18);
    } else {
        colors.batteryOutline = colors.item;
        colors.batteryLevel = withAlpha(colors.item, 0.3);
    }
    colors.downloadArrow = colorful ? pal.green : pal.base;
    return colors;
}

StatusItemRenderer::DialDisplay StatusItemRenderer::dialDisplay(
    MenuBarModuleKind kind, const MenuBarReadings& readings)
{
    // A reading that is not a number has no whole number to show: a placeholder and no fill.
    const auto display = [](double percent) {
        if (!std::isfinite(percent))
            return DialDisplay {.text = QStringLiteral("--"), .fraction = 0};
        return DialDisplay {.text = NumberText::fixed(std::clamp(std::round(percent), 0.0, 99.0), 0),
            .fraction = percent / 100};
    };
    switch (kind) {
    case MenuBarModuleKind::cpu:
        return display(readings.cpu.totalUsage);
    case MenuBarModuleKind::memory:
        return display(readings.memory.usedPercent());
    case MenuBarModuleKind::gpu:
        if (!readings.gpu.deviceUtilization)
            return DialDisplay {.text = QStringLiteral("--"), .fraction = 0};
        return display(*readings.gpu.deviceUtilization);
    case MenuBarModuleKind::thermal:
    case MenuBarModuleKind::fan:
    case MenuBarModuleKind::network:
    case MenuBarModuleKind::battery:
        break;
    }
    return DialDisplay {.text = QStringLiteral("--"), .fraction = 0};
}

StatusItemRenderer::Arc StatusItemRenderer::dialRingFill(double fraction, bool tagged)
{
    const double f = std::isnan(fraction) ? 0.06 : fraction < 1 ? std::max(fraction, 0.06) : 1.0;
    if (tagged)
        return Arc {.startDegrees = 236, .sweepDegrees = -std::max(f * 292, 18.0)};
    return Arc {.startDegrees = 90, .sweepDegrees = -std::min(f * 360, 359.2)};
}

StatusItemRenderer::BatteryDisplay StatusItemRenderer::batteryDisplay(const BatteryMetrics& battery)
{
    if (!battery.isPresent)
        return BatteryDisplay {.text = QStringLiteral("AC"), .charging = true, .level = 1};
    const double charge = battery.chargePercent;
    if (!std::isfinite(charge))
        return BatteryDisplay {.text = QStringLiteral("--"), .charging = battery.isCharging, .level = 0};
    return BatteryDisplay {.text = NumberText::fixed(std::clamp(std::round(charge), 0.0, 100.0), 0),
        .charging = battery.isCharging,
        .level = charge / 100};
}

qreal StatusItemRenderer::batteryLevelWidth(double level)
{
    if (std::isnan(level))
        level = 0;
    return level < 1 ? std::max(level, 0.08) * 21.4 : 21.4;
}

double StatusItemRenderer::thermometerLevel(const ThermalMetrics& thermal)
{
    if (const std::optional<double> celsius = usableCelsius(thermal.primaryCelsius))
        return std::clamp((*celsius - 25) / 80, 0.14, 1.0);
    switch (thermal.thermalState) {
    case ThermalHealthState::nominal:
        return 0.25;
    case ThermalHealthState::fair:
        return 0.55;
    case ThermalHealthState::serious:
        return 0.8;
    case ThermalHealthState::critical:
        return 1.0;
    }
    return 0.25;
}

qreal StatusItemRenderer::mercuryHeight(double level)
{
    if (std::isnan(level))
        level = 0;
    return level < 1 ? std::max(level, 0.14) * 9.4 + 2.4 : 11.8;
}

StatusItemImage StatusItemRenderer::renderSingleIcon(const MetricsStore& store, bool isDarkMenuBar)
{
    return renderSingleIcon(MenuBarReadings::from(store), store.settings(), isDarkMenuBar);
}

StatusItemImage StatusItemRenderer::renderSingleIcon(
    const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar)
{
    const SingleIconSamples samples = singleIconSamples();
    const SingleIconLayout layout
        = singleIconLayout(settings.singleIconItems(), settings.singleIconBadgeMode(), samples);
    std::vector<MetricSeverity> grades;
    for (const MenuBarModuleKind kind : layout.items)
        grades.push_back(severityForMinimalItem(kind, readings));
    const MenuBarColorStrategy strategy = settings.colorStrategy();
    const bool useColor = needsColorRendering(grades, strategy);
    const MenuBarPalette pal = palette(isDarkMenuBar);
    const TemperatureUnit unit = settings.temperatureUnit();
    const bool useBits = settings.networkSpeedInBits();

    const ImageSetup setup {.width = layout.width,
        .isDarkMenuBar = isDarkMenuBar,
        .isTemplate = !useColor,
        .contrastShadow = useColor,
        .capsuleOpacity = clampedOpacity(settings.menuBarBackgroundOpacity())};
    return makeImage(setup, pal, [&](QPainter& painter) {
        for (size_t i = 0; i < layout.items.size(); ++i) {
            const MenuBarModuleKind kind = layout.items[i];
            const qreal x = layout.itemX[i];
            const SingleIconColors colors = singleIconColors(kind, grades[i], strategy, isDarkMenuBar);
            switch (kind) {
            case MenuBarModuleKind::cpu:
            case MenuBarModuleKind::memory:
            case MenuBarModuleKind::gpu: {
                const DialDisplay display = dialDisplay(kind, readings);
                std::optional<QChar> tag;
                if (layout.showTags)
                    tag = kind == MenuBarModuleKind::cpu    ? u'C'
                        : kind == MenuBarModuleKind::memory ? u'M'
                                                            : u'G';
                drawDialRing(painter, x + 10.5, 11, display.text, display.fraction, tag, colors.item,
                    colors.value, pal.track, colors.tag);
                break;
            }
            case MenuBarModuleKind::thermal: {
                const qreal c = x + 4.4;
                // Stem and bulb outlined as one shape.
                strokeRounded(painter, upRect(c - 2.2, 8, 4.4, 11.4), 2.2, pal.track, 1.35, true);
                strokeCircle(painter, {c, 5.8}, 3.2, pal.track, 1.35, true);
                fillRounded(painter,
                    upRect(c - 1.1, 6.2, 2.2, mercuryHeight(thermometerLevel(readings.thermal))), 1.1,
                    colors.item);
                shapes(painter).fillCircle(up(c, 5.8), 2.1, colors.item, blendFor(colors.item, false));
                const std::optional<double> celsius = usableCelsius(readings.thermal.primaryCelsius);
                const QString text
                    = celsius ? MetricFormatter::temperatureShort(*celsius, unit) : QStringLiteral("--°");
                drawCenteredInBand(painter, text, roundedFont(10.8, QFont::Bold, true), colors.value, x + 10,
                    layout.itemWidths[i] - 10, 11, Alignment::left);
                break;
            }
            case MenuBarModuleKind::fan: {
                drawFanOutlineIcon(painter, x + 6.25, 11, 11.2, colors.item);
                const std::optional<FanReading> fan = readings.thermal.primaryFan();
                const QString text = fan ? fanSpeedText(fan->currentRPM) : QStringLiteral("--");
                drawCenteredInBand(painter, text, roundedFont(10, QFont::Bold, true), colors.value, x + 14.7,
                    layout.itemWidths[i] - 14.7, 11, Alignment::left);
                break;
            }
            case MenuBarModuleKind::network: {
                const qreal a = x + 3.1;
                const qreal band = std::ceil(samples.rate);
                strokeArrow(painter, a, 17.65, 12.95, 14.95, 12.75, 1.48, colors.downloadArrow);
                drawCenteredInBand(painter, rateText(readings.network.downloadBytesPerSec, useBits),
                    roundedFont(8.7, QFont::Bold, true), pal.base, x + 8.2, band, 15.1, Alignment::right);
                strokeArrow(painter, a, 4.35, 9.05, 7.05, 9.25, 1.48, pal.subtle);
                drawCenteredInBand(painter, rateText(readings.network.uploadBytesPerSec, useBits),
                    roundedFont(8.7, QFont::DemiBold, true), pal.subtle, x + 8.2, band, 6.9,
                    Alignment::right);
                break;
            }
            case MenuBarModuleKind::battery: {
                const qreal b = x + 0.5;
                const BatteryDisplay battery = batteryDisplay(readings.battery);
                // Cap, body and level lie apart, each the first thing in its place.
                fillRounded(painter, upRect(b + 25.9, 8.7, 1.8, 4.6), 0.9, colors.batteryOutline, true);
                strokeRounded(painter, upRect(b, 4.2, 25, 13.6), 3.8, colors.batteryOutline, 1.35, true);
                fillRounded(painter, upRect(b + 1.8, 6, batteryLevelWidth(battery.level), 10), 2.1,
                    colors.batteryLevel, true);
                const bool shortText = battery.text.size() < 3;
                if (battery.charging) {
                    const QFont font = roundedFont(shortText ? 8 : 6.8, QFont::Bold, true);
                    const qreal s = b + (25 - (std::ceil(measureWidth(battery.text, font)) + 6.2)) / 2;
                    drawMonochromeBolt(painter, s, 11, colors.value);
                    drawCenteredInBand(
                        painter, battery.text, font, colors.value, s + 6.2, 25, 11, Alignment::left);
                } else {
                    drawCenteredInBand(painter, battery.text,
                        roundedFont(shortText ? 8.5 : 7.3, QFont::Bold, true), colors.value, b, 25, 11,
                        Alignment::center);
                }
                break;
            }
            }
        }
    });
}

// --- Per-module layout

StatusItemRenderer::ModuleData StatusItemRenderer::extractModuleData(
    MenuBarModuleKind kind, const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar)
{
    const MenuBarPalette pal = palette(isDarkMenuBar);
    const auto fraction = [](double percent) { return finiteOr(percent, 0) / 100; };
    switch (kind) {
    case MenuBarModuleKind::cpu:
        return ModuleData {QStringLiteral("CPU"), wholePercentText(readings.cpu.totalUsage),
            fraction(readings.cpu.totalUsage), readings.cpuHistory, readings.cpuSeverity, pal.blue};
    case MenuBarModuleKind::memory: {
        const double percent = readings.memory.usedPercent();
        return ModuleData {QStringLiteral("MEM"), wholePercentText(percent), fraction(percent),
            readings.memoryHistory, readings.memorySeverity, pal.purple};
    }
    case MenuBarModuleKind::thermal: {
        if (const std::optional<double> celsius = usableCelsius(readings.thermal.primaryCelsius)) {
            return ModuleData {QStringLiteral("TMP"),
                MetricFormatter::temperatureShort(*celsius, settings.temperatureUnit()), *celsius / 105,
                readings.thermalHistory, readings.thermalSeverity, pal.warning};
        }
        return ModuleData {QStringLiteral("THM"), label(readings.thermal.thermalState),
            thermometerLevel(readings.thermal), readings.thermalHistory, readings.thermalSeverity,
            pal.warning};
    }
    case MenuBarModuleKind::fan: {
        const std::optional<FanReading> fan = readings.thermal.primaryFan();
        if (!fan) {
            return ModuleData {QStringLiteral("FAN"), QStringLiteral("--"), 0, readings.fanHistory,
                MetricSeverity::normal, pal.cyan};
        }
        double share = 0;
        if (fan->minRPM < fan->maxRPM)
            share = std::clamp(
                finiteOr((fan->currentRPM - fan->minRPM) / (fan->maxRPM - fan->minRPM), 0), 0.0, 1.0);
        else
            share = fan->currentRPM > 0 ? 1 : 0;
        return ModuleData {QStringLiteral("FAN"), fanSpeedText(fan->currentRPM), share, readings.fanHistory,
            readings.fanSeverity, pal.cyan};
    }
    case MenuBarModuleKind::gpu: {
        const std::optional<double>& utilization = readings.gpu.deviceUtilization;
        return ModuleData {QStringLiteral("GPU"),
            utilization ? wholePercentText(*utilization) : QStringLiteral("--%"),
            utilization ? fraction(*utilization) : 0, readings.gpuHistory, MetricSeverity::normal,
            pal.purple};
    }
    case MenuBarModuleKind::battery: {
        const BatteryMetrics& battery = readings.battery;
        const bool low = battery.isPresent && !battery.isPluggedIn && battery.chargePercent < 15;
        return ModuleData {QStringLiteral("BAT"),
            battery.isPresent ? wholePercentText(battery.chargePercent) : QStringLiteral("AC"),
            fraction(battery.chargePercent), {}, low ? MetricSeverity::warning : MetricSeverity::normal,
            pal.green};
    }
    case MenuBarModuleKind::network:
        break;
    }
    // The network item draws its rates without this record.
    return ModuleData {QStringLiteral("NET"), QString(), 0, {}, MetricSeverity::normal, pal.base};
}

qreal StatusItemRenderer::moduleWidth(MenuBarModuleKind kind, ModuleDisplayStyle style, qreal rateSample)
{
    if (kind == MenuBarModuleKind::network)
        return std::ceil(std::ceil(rateSample) + 13.2 + 5);
    const bool fan = kind == MenuBarModuleKind::fan;
    switch (style) {
    case ModuleDisplayStyle::valueOnly:
        return fan ? 42 : 38;
    case ModuleDisplayStyle::iconAndValue:
        return fan ? 58 : 54;
    case ModuleDisplayStyle::sparkline:
        return fan ? 54 : 48;
    case ModuleDisplayStyle::bar:
        return 34;
    case ModuleDisplayStyle::ring:
        return 26;
    }
    return 38;
}

double StatusItemRenderer::sparklineScale(MenuBarModuleKind kind, const MenuBarReadings& readings)
{
    if (kind == MenuBarModuleKind::thermal)
        return 110;
    if (kind == MenuBarModuleKind::fan) {
        const std::optional<FanReading> fan = readings.thermal.primaryFan();
        return fan ? fan->maxRPM : 6000;
    }
    return 100;
}

std::vector<QPointF> StatusItemRenderer::sparklinePoints(
    const std::vector<double>& values, double maxVal, const QRectF& rect)
{
    const size_t n = std::min<size_t>(values.size(), 20);
    if (n < 2)
        return {};
    const qreal step = (rect.width() - 2) / static_cast<qreal>(n - 1);
    std::vector<QPointF> points;
    points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double value = values[values.size() - n + i];
        const double scaled = maxVal >= 1 ? value / maxVal : value;
        const double v = std::clamp(finiteOr(scaled, 0), 0.0, 1.0);
        points.emplace_back(
            rect.x() + 1 + step * static_cast<qreal>(i), rect.y() + 1 + v * (rect.height() - 2));
    }
    return points;
}

qreal StatusItemRenderer::moduleBarHeight(double fraction)
{
    return std::max(14 * std::clamp(finiteOr(fraction, 0), 0.0, 1.0), 2.0);
}

StatusItemRenderer::Arc StatusItemRenderer::moduleRingLevel(double fraction)
{
    const double f = std::isnan(fraction) ? 0 : fraction;
    if (f >= 1)
        return Arc {.startDegrees = 90, .sweepDegrees = -360};
    return Arc {.startDegrees = 90, .sweepDegrees = -360 * std::max(f, 0.05)};
}

StatusItemImage StatusItemRenderer::renderModule(
    MenuBarModuleKind kind, const MetricsStore& store, bool isDarkMenuBar)
{
    return renderModule(kind, MenuBarReadings::from(store), store.settings(), isDarkMenuBar);
}

StatusItemImage StatusItemRenderer::renderModule(
    MenuBarModuleKind kind, const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar)
{
    const MenuBarPalette pal = palette(isDarkMenuBar);

    if (kind == MenuBarModuleKind::network) {
        // Always a template image, without shadow, whatever the colour strategy.
        const QFont downFont = roundedFont(8.6, QFont::Bold, true);
        const QFont upFont = roundedFont(8.6, QFont::DemiBold, true);
        static const qreal sample = measureWidth(QStringLiteral("999M"), roundedFont(8.6, QFont::Bold, true));
        const qreal column = std::ceil(sample);
        const bool useBits = settings.networkSpeedInBits();
        const ImageSetup setup {.width = moduleWidth(kind, settings.modularStyle(), sample),
            .isDarkMenuBar = isDarkMenuBar,
            .isTemplate = true};
        return makeImage(setup, pal, [&](QPainter& painter) {
            constexpr qreal a = 5 + 6.2 / 2;
            strokeArrow(painter, a, 17.65, 12.95, 14.95, 12.75, 1.48, pal.base);
            drawCenteredInBand(painter, rateText(readings.network.downloadBytesPerSec, useBits), downFont,
                pal.base, 13.2, column, 15.1, Alignment::right);
            strokeArrow(painter, a, 4.35, 9.05, 7.05, 9.25, 1.48, pal.subtle);
            drawCenteredInBand(painter, rateText(readings.network.uploadBytesPerSec, useBits), upFont,
                pal.subtle, 13.2, column, 6.9, Alignment::right);
        });
    }

    const ModuleData data = extractModuleData(kind, readings, settings, isDarkMenuBar);
    const MenuBarColorStrategy strategy = settings.colorStrategy();
    const bool useColor = needsColorRendering({data.severity}, strategy);
    const QColor color = gradedColor(strategy, data.severity, pal.base, data.accent, pal);
    const QColor secondary = pal.subtle;
    const ModuleDisplayStyle style = settings.modularStyle();
    const qreal width = moduleWidth(kind, style, 0);
    const double maxVal = sparklineScale(kind, readings);

    const ImageSetup setup {
        .width = width, .isDarkMenuBar = isDarkMenuBar, .isTemplate = !useColor, .contrastShadow = useColor};
    return makeImage(setup, pal, [&](QPainter& painter) {
        const QFont labelFont = roundedFont(7.5, QFont::DemiBold, false);
        switch (style) {
        case ModuleDisplayStyle::valueOnly:
            drawCenteredInBand(painter, data.value, roundedFont(11, QFont::DemiBold, true), color, 0, width,
                11, Alignment::center);
            break;
        case ModuleDisplayStyle::iconAndValue:
            drawCenteredInBand(painter, data.label, labelFont, secondary, 2, width - 2, 11, Alignment::left);
            drawCenteredInBand(painter, data.value, roundedFont(10.5, QFont::DemiBold, true), color,
                width - 25, 23, 11, Alignment::right);
            break;
        case ModuleDisplayStyle::sparkline:
            drawMiniSparkline(painter, data.history, maxVal, QRectF(2, 3.5, 24, 15), color);
            drawCenteredInBand(painter, data.value, roundedFont(9, QFont::DemiBold, true), color, width - 27,
                26, 11, Alignment::right);
            break;
        case ModuleDisplayStyle::bar:
            drawCenteredInBand(painter, data.label, labelFont, secondary, 2, width - 2, 11, Alignment::left);
            fillRounded(painter, upRect(21, 4, 7, 14), 2.5, withAlpha(pal.base, 0.22));
            fillRounded(painter, upRect(21, 4, 7, moduleBarHeight(data.fraction)), 2.5, color);
            break;
        case ModuleDisplayStyle::ring: {
            const QPointF center(width / 2, 11);
            strokeCircle(painter, center, 7.2, withAlpha(pal.base, 0.24), 2, true);
            strokeArc(painter, center, 7.2, moduleRingLevel(data.fraction), color, 2.2);
            drawCenteredInBand(painter, data.label.left(1), roundedFont(6.5, QFont::DemiBold, false), color,
                0, width, 11, Alignment::center);
            break;
        }
        }
    });
}
