#include "menubar/SmallSlotRing.h"

#include "menubar/StatusImageShapes.h"
#include "menubar/StatusImageText.h"
#include "menubar/StatusTextLine.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The ring's outer edge touches the 22-point image's top and bottom.
constexpr qreal outerRadius = 11;
// Its stroke and the room between the hole's edge and the number's ink, in device pixels: thinner
// fades into the panel, closer runs into the ring.
constexpr qreal strokePixels = 1.3;
constexpr qreal gapPixels = 1.0;
// What the number may come to for a crisper size; the ring is cleared round its ink.
constexpr qreal leastGapPixels = 0.5;

QFont numberFont(qreal size)
{
    return StatusItemRenderer::roundedFont(size, QFont::Bold, true);
}

// Clears what lies under the line's ink and a pixel round it (the ring, where the number comes
// close to it), so that a number as large as the hole never runs into the ring.
void clearAround(QPainter& painter, const StatusTextLine& line, QPointF originUp)
{
    auto* image = dynamic_cast<QImage*>(painter.device());
    if (image == nullptr || image->format() != QImage::Format_ARGB32_Premultiplied)
        return;
    QImage ink(image->size(), QImage::Format_ARGB32_Premultiplied);
    ink.setDevicePixelRatio(image->devicePixelRatio());
    ink.fill(Qt::transparent);
    {
        QPainter inkPainter(&ink);
        inkPainter.setTransform(painter.transform());
        line.draw(inkPainter, originUp, Qt::black);
    }
    const int w = image->width();
    const int h = image->height();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The pixel and those sharing an edge with it.
            int near = qAlpha(reinterpret_cast<const QRgb*>(ink.constScanLine(y))[x]);
            for (const auto& [dx, dy] :
                {std::pair(-1, 0), std::pair(1, 0), std::pair(0, -1), std::pair(0, 1)}) {
                if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                    near = std::max(
                        near, qAlpha(reinterpret_cast<const QRgb*>(ink.constScanLine(y + dy))[x + dx]));
            }
            // A quarter-covered pixel of ink already clears its neighbours entirely.
            const int keep = 255 - std::min(255, 4 * near);
            if (keep == 255)
                continue;
            const QRgb p = row[x];
            row[x] = qRgba(
                qRed(p) * keep / 255, qGreen(p) * keep / 255, qBlue(p) * keep / 255, qAlpha(p) * keep / 255);
        }
    }
}

} // namespace

namespace SmallSlotRing {

bool applies(qreal widthPt, qreal pixelRatio)
{
    return widthPt * pixelRatio < 21.5;
}

QString moduleNumber(const QString& value, const QString& label)
{
    QString number = value;
    if (number.endsWith(u'%') || number.endsWith(u'°'))
        number.chop(1);
    const bool digits
        = std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit() || c == u'-'; });
    if (number.isEmpty() || number.size() > 3 || !(digits || number == QStringLiteral("AC")))
        return label.left(1);
    return number;
}

void draw(QPainter& painter, QPointF centerUp, qreal pixelRatio, const QString& number,
    StatusItemRenderer::Arc level, const QColor& levelColor, const QColor& numberColor,
    const QColor& trackColor)
{
    using namespace StatusImageShapes;
    const qreal ratio = pixelRatio > 0 ? pixelRatio : 1;
    const qreal stroke = strokePixels / ratio;
    const qreal radius = outerRadius - stroke / 2;
    strokeCircle(painter, centerUp, radius, trackColor, stroke, true);
    strokeArc(painter, centerUp, radius, level, levelColor, stroke);
    if (number.isEmpty())
        return;
    // The ink's box grows with the size, so the largest size whose box, corners included, keeps a
    // gap to the hole's edge follows from one measure. (Digits are tabular: the sizes, one per slot
    // and number of digits, are few.)
    constexpr qreal probe = 10;
    // Numbers are sized by a sample of as many digits, so that the size holds while the value changes.
    const bool digits
        = std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit() || c == u'-'; });
    const StatusItemRenderer::TextExtents ink
        = StatusItemRenderer::textExtents(digits ? QString(number.size(), u'8') : number, numberFont(probe));
    const qreal width = ink.glyphBounds.width();
    const qreal height = std::max(ink.glyphBounds.height(), ink.capHeight);
    const qreal hole = outerRadius - stroke;
    const auto fitting = [&](qreal gap) {
        const qreal room = hole - gap / ratio;
        return room <= 0 ? 0
                         : probe
                * std::min({2 * room / width, 2 * room / height, room / std::hypot(width / 2, height / 2)});
    };
    if (width <= 0 || height <= 0)
        return;
    // Digits whose height is a whole number of pixels, standing on a pixel's edge, keep their
    // horizontal strokes crisp where a pixel more or less decides whether they can be read: the
    // next whole pixel up where the ink keeps at least the least gap, else the one below.
    qreal size = fitting(gapPixels);
    const qreal capPixels = ink.capHeight * size / probe * ratio;
    if (capPixels >= 1) {
        const qreal up = size * std::ceil(capPixels) / capPixels;
        size = up <= fitting(leastGapPixels) ? up : size * std::floor(capPixels) / capPixels;
    }
    const qreal room = hole - leastGapPixels / ratio;
    if (size <= 0)
        return;
    const QFont font = numberFont(size);
    const StatusTextLine line(number, font);
    const StatusItemRenderer::TextExtents extents {.width = line.width(),
        .glyphBounds = line.glyphBounds(),
        .capHeight = StatusImageText::capHeight(font)};
    QPointF origin = StatusItemRenderer::bandOrigin(
        number, extents, centerUp.x() - room, 2 * room, centerUp.y(), StatusItemRenderer::Alignment::center);
    const qreal inkLeft = std::round((origin.x() + extents.glyphBounds.x()) * ratio) / ratio;
    origin.setX(inkLeft - extents.glyphBounds.x());
    origin.setY(H - std::round((H - origin.y()) * ratio) / ratio);
    clearAround(painter, line, origin);
    line.draw(painter, origin, numberColor);
}

} // namespace SmallSlotRing
