#include "menubar/SmallSlotRates.h"

#include "menubar/StatusImageShapes.h"
#include "menubar/StatusImageText.h"
#include "menubar/StatusItemRenderer.h"
#include "menubar/StatusTextLine.h"

#include <QPainter>

#include <cmath>

namespace {

// Room round the ink at the image's edges, and between the triangle and the number, in pixels.
constexpr int edgePixels = 1;
constexpr int triangleGapPixels = 2;
// The least room between the rows: closer, the upload's digits touch the download's.
constexpr int rowGapPixels = 2;
constexpr qreal probe = 10;

QFont fontFor(int capPixels, qreal ratio)
{
    const qreal probeCap
        = StatusImageText::capHeight(StatusItemRenderer::roundedFont(probe, QFont::Bold, true));
    return StatusItemRenderer::roundedFont(probe * capPixels / (probeCap * ratio), QFont::Bold, true);
}

int imageHeight(qreal ratio)
{
    // As the canvas is made, without the rounding error of a ratio taken from a slot's side.
    return int(std::ceil(StatusItemRenderer::imageHeight * ratio - 1e-6));
}

} // namespace

namespace SmallSlotRates {

bool applies(qreal pixelRatio)
{
    return StatusItemRenderer::imageHeight * pixelRatio < 21.5;
}

Layout layout(qreal pixelRatio)
{
    const qreal ratio = pixelRatio > 0 ? pixelRatio : 1;
    Layout l;
    l.height = imageHeight(ratio);
    l.capHeight = std::max(1, (l.height - 2 * edgePixels - rowGapPixels) / 2);
    const int spare = l.height - 2 * l.capHeight - rowGapPixels;
    l.firstTop = spare / 2;
    l.secondTop = l.firstTop + l.capHeight + rowGapPixels;
    l.triangle = std::max(1, (l.capHeight - 1) % 2 == 1 ? l.capHeight - 1 : l.capHeight - 2);
    const qreal sample
        = StatusItemRenderer::measureWidth(QStringLiteral("999M"), fontFor(l.capHeight, ratio)) * ratio;
    l.column = int(std::ceil(sample));
    l.width = edgePixels + l.triangle + triangleGapPixels + l.column + edgePixels;
    return l;
}

qreal widthPt(qreal pixelRatio)
{
    const qreal ratio = pixelRatio > 0 ? pixelRatio : 1;
    return layout(ratio).width / ratio;
}

void draw(QPainter& painter, qreal pixelRatio, const QString& down, const QString& up, const QColor& color)
{
    const qreal ratio = pixelRatio > 0 ? pixelRatio : 1;
    const Layout l = layout(ratio);
    const QFont font = fontFor(l.capHeight, ratio);
    const int rise = (l.triangle + 1) / 2;
    const auto row = [&](const QString& text, int top, bool pointsDown) {
        // The triangle, one pixel row at a time, so that its edges stay crisp.
        const int triangleTop = top + (l.capHeight - rise) / 2;
        for (int i = 0; i < rise; ++i) {
            const int span = pointsDown ? l.triangle - 2 * i : l.triangle - 2 * (rise - 1 - i);
            const int left = edgePixels + (l.triangle - span) / 2;
            painter.fillRect(QRectF(left / ratio, (triangleTop + i) / ratio, span / ratio, 1 / ratio), color);
        }
        // The number right-aligned in its column on its ink, standing on the row's bottom pixel edge.
        const StatusTextLine line(text, font);
        const QRectF ink = line.glyphBounds();
        const qreal right = (l.width - edgePixels) / ratio;
        const qreal left = std::round((right - ink.width()) * ratio) / ratio;
        const QPointF origin(left - ink.x(), StatusImageShapes::H - (top + l.capHeight) / ratio);
        line.draw(painter, origin, color);
    };
    row(down, l.firstTop, true);
    row(up, l.secondTop, false);
}

} // namespace SmallSlotRates
