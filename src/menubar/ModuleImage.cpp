/*
 * Draws the menu-bar image of a single module, in the style chosen in the settings. content()
 * reduces the readings to the texts, colour, level and history that the module needs, and draw()
 * paints from that value and the pixel ratio. The network module takes its own path through both:
 * two rates with arrows, no display style drawn and no grading. The other kinds share one layout
 * per style. Heights count upwards from the bottom, with the middle at 11.
 */
#include "menubar/ModuleImage.h"

#include "menubar/SmallSlotRates.h"
#include "menubar/SmallSlotRing.h"
#include "menubar/StatusImageCanvas.h"
#include "menubar/StatusImageShapes.h"
#include "menubar/StatusImageText.h"
#include "menubar/StatusItemRenderer.h"
#include "menubar/StatusReadingTexts.h"
#include "menubar/StatusTextLine.h"
#include "models/AppSettings.h"
#include "models/MetricFormatter.h"
#include "models/NumberText.h"

#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using namespace StatusImageCanvas;
using namespace StatusImageShapes;
using namespace StatusReadingTexts;
using R = StatusItemRenderer;
using Alignment = R::Alignment;
using TextLine = StatusTextLine;
using StatusImageText::capHeight;

// Draws a framed line chart with a tinted area under the line. The rectangle and the computed
// points both use upward heights and are converted just before painting, so the two must not be
// mixed.
void drawMiniSparkline(QPainter& painter, const std::vector<double>& values, double maxVal,
    const QRectF& rectUp, const QColor& color)
{
    strokeRounded(painter, upRect(rectUp.x(), rectUp.y(), rectUp.width(), rectUp.height()), 3,
        withAlpha(color, 0.22), 0.75, true);
    const std::vector<QPointF> points = StatusItemRenderer::sparklinePoints(values, maxVal, rectUp);
    // The frame is already drawn at this point, so a history too short for a line shows as an
    // empty box.
    if (points.size() < 2)
        return;
    // The area stops 1 above the bottom of the rectangle, clear of the frame.
    const qreal floor = rectUp.y() + 1;
    QPainterPath line;
    QPainterPath area;
    // The area starts and ends on the floor, below the first and last points, so closing it gives
    // a flat base. The line is a separate path, since stroking the area would also outline its
    // sides and base.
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

// Network returns early and leaves the label, value, level and history at their defaults; draw()
// must branch on the kind before it reads any of them.
ModuleImage::Content ModuleImage::content(
    MenuBarModuleKind kind, const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar)
{
    Content content;
    content.kind = kind;
    content.style = settings.modularStyle();
    content.isDarkMenuBar = isDarkMenuBar;
    if (kind == MenuBarModuleKind::network) {
        // Always a template image, without shadow, whatever the colour strategy.
        const bool useBits = settings.networkSpeedInBits();
        content.download = rateText(readings.network.downloadBytesPerSec, useBits);
        content.upload = rateText(readings.network.uploadBytesPerSec, useBits);
        return content;
    }
    const R::ModuleData data = R::extractModuleData(kind, readings, settings, isDarkMenuBar);
    const MenuBarColorStrategy strategy = settings.colorStrategy();
    const MenuBarPalette pal = R::palette(isDarkMenuBar);
    content.useColor = R::needsColorRendering({data.severity}, strategy);
    content.color = R::gradedColor(strategy, data.severity, pal.base, data.accent, pal);
    content.label = data.label;
    content.value = data.value;
    content.level = R::shownLevel(data.fraction);
    // Other styles leave the history empty, so their content does not change just because a sample
    // was added.
    if (content.style == ModuleDisplayStyle::sparkline) {
        // The line shows the last 20 values.
        const auto shown = std::min<std::size_t>(data.history.size(), 20);
        // With 50 values this copies indexes 30 to 49; with 5 it copies all five, and with none
        // the range is empty. The minimum above keeps the start from falling before the beginning.
        content.history.assign(data.history.end() - static_cast<std::ptrdiff_t>(shown), data.history.end());
        content.scale = R::sparklineScale(kind, readings);
    }
    return content;
}

StatusItemImage ModuleImage::draw(const Content& content, qreal pixelRatio)
{
    const MenuBarPalette pal = R::palette(content.isDarkMenuBar);
    const bool isDarkMenuBar = content.isDarkMenuBar;

    if (content.kind == MenuBarModuleKind::network) {
        const QFont downFont = R::roundedFont(8.6, QFont::Bold, true);
        const QFont upFont = R::roundedFont(8.6, QFont::DemiBold, true);
        // Measured on the first network draw and kept from then on. Sizing the column by a fixed
        // sample keeps the module's width steady while the rates change.
        static const qreal sample
            = R::measureWidth(QStringLiteral("999M"), R::roundedFont(8.6, QFont::Bold, true));
        const qreal column = std::ceil(sample);
        const QString& down = content.download;
        const QString& upRate = content.upload;
        // Where the small-slot layout applies, it brings its own width as well as its own drawing,
        // so it returns before the ordinary setup is built.
        if (SmallSlotRates::applies(pixelRatio)) {
            const ImageSetup small {.width = SmallSlotRates::widthPt(pixelRatio),
                .isDarkMenuBar = isDarkMenuBar,
                .pixelRatio = pixelRatio,
                .isTemplate = true};
            return makeImage(small, pal, [&](QPainter& painter) {
                SmallSlotRates::draw(painter, pixelRatio, down, upRate, pal.base);
            });
        }
        const ImageSetup setup {.width = R::moduleWidth(content.kind, content.style, sample),
            .isDarkMenuBar = isDarkMenuBar,
            .pixelRatio = pixelRatio,
            .isTemplate = true};
        return makeImage(setup, pal, [&](QPainter& painter) {
            // The arrows' centre line: a 6.2 wide slot starting at 5 gives 8.1.
            constexpr qreal a = 5 + 6.2 / 2;
            strokeArrow(painter, a, 17.65, 12.95, 14.95, 12.75, 1.48, pal.base);
            R::drawCenteredInBand(painter, down, downFont, pal.base, 13.2, column, 15.1,
                R::rateAlignment(down, downFont, column));
            // The upload row mirrors the download row about 11: the arrow heights pair up to 22,
            // as do the text centres 15.1 and 6.9.
            strokeArrow(painter, a, 4.35, 9.05, 7.05, 9.25, 1.48, pal.subtle);
            R::drawCenteredInBand(painter, upRate, upFont, pal.subtle, 13.2, column, 6.9,
                R::rateAlignment(upRate, upFont, column));
        });
    }

    const QColor& color = content.color;
    const QColor secondary = pal.subtle;
    const ModuleDisplayStyle style = content.style;
    // The last argument is the measured rate text, which matters to the network branch above;
    // these styles have none, so 0 is passed.
    const qreal width = R::moduleWidth(content.kind, style, 0);

    const ImageSetup setup {.width = width,
        .isDarkMenuBar = isDarkMenuBar,
        .pixelRatio = pixelRatio,
        .isTemplate = !content.useColor,
        .contrastShadow = content.useColor};
    return makeImage(setup, pal, [&](QPainter& painter) {
        const QFont labelFont = R::roundedFont(7.5, QFont::DemiBold, false);
        switch (style) {
        case ModuleDisplayStyle::valueOnly:
            R::drawCenteredInBand(painter, content.value, R::roundedFont(11, QFont::DemiBold, true), color, 0,
                width, 11, Alignment::center);
            break;
        case ModuleDisplayStyle::iconAndValue:
            // The label's band runs under the value's, which is harmless for a short label because
            // it is left aligned. The value's band ends 2 before the right edge.
            R::drawCenteredInBand(
                painter, content.label, labelFont, secondary, 2, width - 2, 11, Alignment::left);
            R::drawCenteredInBand(painter, content.value, R::roundedFont(10.5, QFont::DemiBold, true), color,
                width - 25, 23, 11, Alignment::right);
            break;
        case ModuleDisplayStyle::sparkline:
            // The frame spans 3.5 to 18.5, centred on 11. Its width is worked out from the value
            // text and the value's band, which starts at width - 27, so the two are changed
            // together.
            drawMiniSparkline(painter, content.history, content.scale,
                QRectF(2, 3.5, R::sparklineFrameWidth(content.value, width - 27, 26), 15), color);
            R::drawCenteredInBand(painter, content.value, R::roundedFont(9, QFont::DemiBold, true), color,
                width - 27, 26, 11, Alignment::right);
            break;
        case ModuleDisplayStyle::bar:
            R::drawCenteredInBand(
                painter, content.label, labelFont, secondary, 2, width - 2, 11, Alignment::left);
            {
                const qreal barX = R::moduleBarX(content.label);
                // The track runs from 4 to 18. The level is painted over it from the same base, so
                // it grows upwards.
                fillRounded(painter, upRect(barX, 4, 7, 14), 2.5, withAlpha(pal.base, 0.22));
                fillRounded(painter, upRect(barX, 4, 7, R::moduleBarHeight(content.level)), 2.5, color);
            }
            break;
        case ModuleDisplayStyle::ring: {
            const QPointF center(width / 2, 11);
            // In a small slot the ring is drawn by separate code, with a number in place of the
            // label's first letter.
            if (SmallSlotRing::applies(width, pixelRatio)) {
                SmallSlotRing::draw(painter, center, pixelRatio,
                    SmallSlotRing::moduleNumber(content.value, content.label),
                    R::moduleRingLevel(content.level), color, color, withAlpha(pal.base, 0.24));
                break;
            }
            strokeCircle(painter, center, 7.2, withAlpha(pal.base, 0.24), 2, true);
            // Painted after the track and slightly wider, 2.2 against 2, so the track does not
            // show along the arc's edges.
            strokeArc(painter, center, 7.2, R::moduleRingLevel(content.level), color, 2.2);
            R::drawCenteredInBand(painter, content.label.left(1), R::roundedFont(6.5, QFont::DemiBold, false),
                color, 0, width, 11, Alignment::center);
            break;
        }
        }
    });
}
