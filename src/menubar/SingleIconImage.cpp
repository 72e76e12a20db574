/*
 * Turns the current readings into one image of dials and glyphs in two stages. content() reduces
 * readings and settings to texts, levels and grades that can be compared. draw() then paints from
 * that content and the pixel ratio alone, so a caller can skip it while the content stays equal.
 * Both stages compute the layout from the same chosen modules, badge mode and samples, which is
 * what lets an item's index in the content find its place in the image. Heights are in points
 * counted upwards, with 11 as the middle line.
 */
#include "menubar/SingleIconImage.h"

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

// The number stands in the middle and the optional tag at the bottom. Whether there is a tag also
// goes to dialRingFill(), because the level arc has to follow an open track in one case and a full
// circle in the other.
void drawDialRing(QPainter& painter, qreal cx, qreal cy, const QString& display, double fraction,
    std::optional<QChar> tag, const QColor& activeColor, const QColor& digitColor, const QColor& trackColor,
    const QColor& tagColor)
{
    // Longer numbers get a smaller font so that they stay inside the ring: "7" is set at 8.6, "37"
    // at 7.6 and "100" at 6.4.
    const qreal size = display.size() <= 1 ? 8.6 : display.size() == 2 ? 7.6 : 6.4;
    const QFont font = StatusItemRenderer::roundedFont(size, QFont::Bold, true);
    constexpr qreal radius = 8.4;
    const StatusItemRenderer::Arc level = StatusItemRenderer::dialRingFill(fraction, tag.has_value());
    // The track is the first thing drawn in its place.
    if (tag) {
        // The track sweeps 292 degrees clockwise from 236 and leaves 68 open, centred on the
        // bottom. The tag sits in that opening, 8.2 below the centre; a full circle would run
        // through the letter.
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
        // Turns a point given along (u) and across (v) a blade by the blade's angle and moves it
        // to the icon's centre, so one set of curve points serves the blades at 45, 135, 225 and
        // 315 degrees.
        const auto at = [&](qreal u, qreal v) { return up(cx + u * c - v * s, cy + u * s + v * c); };
        blades.moveTo(at(hub, 0));
        blades.cubicTo(at(0.3 * r, 0.62 * r), at(0.9 * r, 0.6 * r), at(r, 0.14 * r));
        blades.cubicTo(at(0.96 * r, -0.18 * r), at(0.44 * r, -0.12 * r), at(hub, 0));
        blades.closeSubpath();
    }
    stroke(painter, blades, 1, Qt::FlatCap, color);
    // Small icons keep a hub of at least 1.1 points. The floor takes over below a point size of
    // about 9.3; at 11.2 the hub is about 1.33.
    const qreal hubRadius = std::max(hub, 1.1);
    strokeCircle(painter, {cx, cy}, hubRadius, color, 1);
}

void drawMonochromeBolt(QPainter& painter, qreal originX, qreal centerY, const QColor& color)
{
    const qreal x = originX;
    // The bolt is 7.8 high, so starting 3.9 below centerY centres it.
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
    // A thin outline in the same colour makes the small bolt a little heavier and rounds its
    // points.
    stroke(painter, bolt, 0.45, Qt::RoundCap, color);
}

} // namespace

// Whatever changes the picture has to be stored here. A value that draw() fetched for itself would
// take no part in the comparison of contents, and an outdated image could stay in place.
SingleIconImage::Content SingleIconImage::content(
    const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar)
{
    Content content;
    content.isDarkMenuBar = isDarkMenuBar;
    content.strategy = settings.colorStrategy();
    content.capsuleOpacity = clampedOpacity(settings.menuBarBackgroundOpacity());
    content.chosen = settings.singleIconItems();
    content.badgeMode = settings.singleIconBadgeMode();
    const R::SingleIconLayout layout
        = R::singleIconLayout(content.chosen, content.badgeMode, R::singleIconSamples());
    std::vector<MetricSeverity> grades;
    const TemperatureUnit unit = settings.temperatureUnit();
    const bool useBits = settings.networkSpeedInBits();
    // The items follow the layout's list rather than the chosen one, because draw() pairs item i
    // with itemX[i] and itemWidths[i].
    for (const MenuBarModuleKind kind : layout.items) {
        Item item;
        item.kind = kind;
        item.grade = R::severityForMinimalItem(kind, readings);
        grades.push_back(item.grade);
        switch (kind) {
        case MenuBarModuleKind::cpu:
        case MenuBarModuleKind::memory:
        case MenuBarModuleKind::gpu: {
            const R::DialDisplay display = R::dialDisplay(kind, readings);
            item.text = display.text;
            // The level is stepped before it is stored, so a change too small to see does not make
            // two contents unequal and cause a redraw.
            item.level = R::shownLevel(display.fraction);
            break;
        }
        case MenuBarModuleKind::thermal: {
            item.level = R::shownLevel(R::thermometerLevel(readings.thermal));
            const std::optional<double> celsius = usableCelsius(readings.thermal.primaryCelsius);
            // Without a usable temperature the text is a placeholder; the level above does not
            // depend on this and is set either way.
            item.text = celsius ? MetricFormatter::temperatureShort(*celsius, unit) : QStringLiteral("--°");
            break;
        }
        case MenuBarModuleKind::fan: {
            const std::optional<FanReading> fan = readings.thermal.primaryFan();
            item.text = fan ? fanSpeedText(fan->currentRPM) : QStringLiteral("--");
            break;
        }
        case MenuBarModuleKind::network:
            // The choice of bits or bytes is already settled in these two texts, so the content
            // needs no field for it.
            item.text = rateText(readings.network.downloadBytesPerSec, useBits);
            item.secondText = rateText(readings.network.uploadBytesPerSec, useBits);
            break;
        case MenuBarModuleKind::battery: {
            const R::BatteryDisplay battery = R::batteryDisplay(readings.battery);
            item.text = battery.text;
            item.level = R::shownLevel(battery.level);
            item.charging = battery.charging;
            break;
        }
        }
        content.items.push_back(std::move(item));
    }
    // Colour is decided once for the whole image from the grades of all its items, so this has to
    // follow the loop.
    content.useColor = R::needsColorRendering(grades, content.strategy);
    return content;
}

// The content must come from content(): the layout is computed afresh here, and its positions fit
// the items only while both calls get the same arguments.
StatusItemImage SingleIconImage::draw(const Content& content, qreal pixelRatio)
{
    const R::SingleIconSamples samples = R::singleIconSamples();
    const R::SingleIconLayout layout = R::singleIconLayout(content.chosen, content.badgeMode, samples);
    const bool isDarkMenuBar = content.isDarkMenuBar;
    const MenuBarPalette pal = R::palette(isDarkMenuBar);

    // An image without colour is marked as a template and gets no contrast shadow; for a coloured
    // one both are the other way round.
    const ImageSetup setup {.width = layout.width,
        .isDarkMenuBar = isDarkMenuBar,
        .pixelRatio = pixelRatio,
        .isTemplate = !content.useColor,
        .contrastShadow = content.useColor,
        .capsuleOpacity = content.capsuleOpacity};
    return makeImage(setup, pal, [&](QPainter& painter) {
        for (size_t i = 0; i < content.items.size(); ++i) {
            const Item& shown = content.items[i];
            const MenuBarModuleKind kind = shown.kind;
            const qreal x = layout.itemX[i];
            const R::SingleIconColors colors
                = R::singleIconColors(kind, shown.grade, content.strategy, isDarkMenuBar);
            switch (kind) {
            case MenuBarModuleKind::cpu:
            case MenuBarModuleKind::memory:
            case MenuBarModuleKind::gpu: {
                std::optional<QChar> tag;
                if (layout.showTags)
                    tag = kind == MenuBarModuleKind::cpu    ? u'C'
                        : kind == MenuBarModuleKind::memory ? u'M'
                                                            : u'G';
                // A ring that is alone in an image under 21.5 device pixels wide is drawn by
                // SmallSlotRing: 22 points at a ratio of 16/22 come to 16 pixels. It shows no tag,
                // so the fill is asked for without one.
                if (layout.loneRing && SmallSlotRing::applies(layout.width, pixelRatio))
                    SmallSlotRing::draw(painter, {x + 10.5, 11}, pixelRatio, shown.text,
                        R::dialRingFill(shown.level, false), colors.item, colors.value, pal.track);
                else
                    drawDialRing(painter, x + 10.5, 11, shown.text, shown.level, tag, colors.item,
                        colors.value, pal.track, colors.tag);
                break;
            }
            case MenuBarModuleKind::thermal: {
                const qreal c = x + 4.4;
                // Stem and bulb outlined as one shape.
                strokeRounded(painter, upRect(c - 2.2, 8, 4.4, 11.4), 2.2, pal.track, 1.35, true);
                strokeCircle(painter, {c, 5.8}, 3.2, pal.track, 1.35, true);
                // The mercury starts at 6.2, inside the bulb's filling (3.7 to 7.9), so column and
                // bulb join without a gap.
                fillRounded(
                    painter, upRect(c - 1.1, 6.2, 2.2, R::mercuryHeight(shown.level)), 1.1, colors.item);
                shapes(painter).fillCircle(up(c, 5.8), 2.1, colors.item, blendFor(colors.item, false));
                R::drawCenteredInBand(painter, shown.text, R::roundedFont(10.8, QFont::Bold, true),
                    colors.value, x + 10, layout.itemWidths[i] - 10, 11, Alignment::left);
                break;
            }
            case MenuBarModuleKind::fan:
                drawFanOutlineIcon(painter, x + 6.25, 11, 11.2, colors.item);
                R::drawCenteredInBand(painter, shown.text, R::roundedFont(10, QFont::Bold, true),
                    colors.value, x + 14.7, layout.itemWidths[i] - 14.7, 11, Alignment::left);
                break;
            case MenuBarModuleKind::network: {
                const qreal a = x + 3.1;
                // The numbers' column is sized by a sample rate, not by the current texts, so
                // nothing shifts while the rates change.
                const qreal band = std::ceil(samples.rate);
                // The two rows mirror each other round 11: this arrow runs down from 17.65 to
                // 12.95 and the upload's up from 4.35 to 9.05, with the numbers at 15.1 and 6.9.
                strokeArrow(painter, a, 17.65, 12.95, 14.95, 12.75, 1.48, colors.downloadArrow);
                const QString& down = shown.text;
                const QFont downFont = R::roundedFont(8.7, QFont::Bold, true);
                R::drawCenteredInBand(painter, down, downFont, pal.base, x + 8.2, band, 15.1,
                    R::rateAlignment(down, downFont, band));
                strokeArrow(painter, a, 4.35, 9.05, 7.05, 9.25, 1.48, pal.subtle);
                const QString& upRate = shown.secondText;
                const QFont upFont = R::roundedFont(8.7, QFont::DemiBold, true);
                R::drawCenteredInBand(painter, upRate, upFont, pal.subtle, x + 8.2, band, 6.9,
                    R::rateAlignment(upRate, upFont, band));
                break;
            }
            case MenuBarModuleKind::battery: {
                const qreal b = x + 0.5;
                // Cap, body and level lie apart, each the first thing in its place.
                fillRounded(painter, upRect(b + 25.9, 8.7, 1.8, 4.6), 0.9, colors.batteryOutline, true);
                strokeRounded(painter, upRect(b, 4.2, 25, 13.6), 3.8, colors.batteryOutline, 1.35, true);
                // The level keeps 1.8 points from the body's left edge, and its span from 6 to 16
                // leaves the same 1.8 above and below.
                fillRounded(painter, upRect(b + 1.8, 6, R::batteryLevelWidth(shown.level), 10), 2.1,
                    colors.batteryLevel, true);
                // Three characters, as in "100", need a smaller font. Charging lowers both sizes
                // further to make room for the bolt.
                const bool shortText = shown.text.size() < 3;
                if (shown.charging) {
                    const QFont font = R::roundedFont(shortText ? 8 : 6.8, QFont::Bold, true);
                    // Bolt and number are centred in the 25-point body as one group, with 6.2 for
                    // the bolt and its gap. A number 10.4 wide counts as 11, so the group takes
                    // 17.2 and starts 3.9 in.
                    const qreal s = b + (25 - (std::ceil(R::measureWidth(shown.text, font)) + 6.2)) / 2;
                    drawMonochromeBolt(painter, s, 11, colors.value);
                    R::drawCenteredInBand(
                        painter, shown.text, font, colors.value, s + 6.2, 25, 11, Alignment::left);
                } else {
                    R::drawCenteredInBand(painter, shown.text,
                        R::roundedFont(shortText ? 8.5 : 7.3, QFont::Bold, true), colors.value, b, 25, 11,
                        Alignment::center);
                }
                break;
            }
            }
        }
    });
}
