/*
 * Turns the current readings into the menu bar's fused two-row image in two steps. content() reads
 * the readings and settings and settles which groups show, their texts, colours and band widths;
 * draw() then paints from that value and the pixel ratio, without going back to either source.
 * Drawing runs left to right, with x holding the right edge of the last group placed. Heights
 * count upwards from the bottom, and the rows are centred at 15.2 and 6.8, evenly about the middle
 * at 11. Anything new that can vary on screen therefore needs a field in Content too.
 */
#include "menubar/CompactStackImage.h"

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

} // namespace

// Assigns the show flags first, because the bands, the colour decision and the texts below all
// read them.
CompactStackImage::Content CompactStackImage::content(
    const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar)
{
    Content content;
    content.isDarkMenuBar = isDarkMenuBar;
    content.showTemp = settings.compactShowTemp();
    const std::optional<FanReading> fan = readings.thermal.primaryFan();
    // Without a fan reading the group is dropped even when the setting asks for it, so draw()
    // never has to lay out a missing speed.
    content.showFan = settings.compactShowFan() && fan.has_value();
    content.showNetwork = settings.compactShowNetwork();
    const TemperatureUnit unit = settings.temperatureUnit();
    const MenuBarColorStrategy strategy = settings.colorStrategy();

    // The widths follow the show flags and fixed sample texts, not the live values, so the image
    // keeps its width while the digits change.
    content.bands
        = R::compactBands(content.showTemp, content.showFan, content.showNetwork, R::compactSamples());
    // A hidden temperature or fan counts as normal here; otherwise a reading the user cannot see
    // could switch the whole image to colour.
    content.useColor
        = R::needsColorRendering({readings.cpuSeverity, readings.memorySeverity,
                                     content.showTemp ? readings.thermalSeverity : MetricSeverity::normal,
                                     content.showFan ? readings.fanSeverity : MetricSeverity::normal},
            strategy);
    content.capsuleOpacity = clampedOpacity(settings.menuBarBackgroundOpacity());
    content.colors = R::compactColors(
        strategy, readings, content.showTemp && content.showFan, R::palette(isDarkMenuBar));
    content.cpu = R::compactPercentText(readings.cpu.totalUsage);
    content.memory = R::compactPercentText(readings.memory.usedPercent());
    content.fan = fan ? fanSpeedText(fan->currentRPM) : QString();
    const std::optional<double> celsius = usableCelsius(readings.thermal.primaryCelsius);
    // Beside a fan speed the number and its unit are separate texts, so that draw() can line the
    // number up with the speed below it. Alone, the temperature is one short text. A missing
    // reading shows dashes in both cases, and in the first the unit stays.
    if (content.showTemp && content.showFan) {
        content.temperature = celsius ? NumberText::fixed(inUnit(*celsius, unit), 0) : QStringLiteral("--");
        content.temperatureUnit
            = unit == TemperatureUnit::fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C");
    } else if (content.showTemp) {
        content.temperature
            = celsius ? MetricFormatter::temperatureShort(*celsius, unit) : QStringLiteral("--°");
    }
    // Hidden rates stay empty, so changing traffic does not make two contents differ while the
    // group is off.
    if (content.showNetwork) {
        const bool useBits = settings.networkSpeedInBits();
        content.download = rateText(readings.network.downloadBytesPerSec, useBits);
        content.upload = rateText(readings.network.uploadBytesPerSec, useBits);
    }
    return content;
}

StatusItemImage CompactStackImage::draw(const Content& content, qreal pixelRatio)
{
    const R::CompactSamples samples = R::compactSamples();
    const R::CompactBands& bands = content.bands;
    const R::CompactColors& colors = content.colors;
    const MenuBarPalette pal = R::palette(content.isDarkMenuBar);
    // The image width comes from the bands, while the offsets below are written out by hand: a
    // changed offset needs the matching change where the bands are computed, or the last group no
    // longer fits.
    const ImageSetup setup {.width = bands.width,
        .isDarkMenuBar = content.isDarkMenuBar,
        .pixelRatio = pixelRatio,
        .isTemplate = !content.useColor,
        .contrastShadow = content.useColor,
        .capsuleOpacity = content.capsuleOpacity};
    return makeImage(setup, pal, [&](QPainter& painter) {
        const QFont labelFont = R::roundedFont(7.5, QFont::DemiBold, false);
        const QFont valueFont = R::roundedFont(9, QFont::DemiBold, true);
        R::drawCenteredInBand(
            painter, QStringLiteral("C"), labelFont, pal.subtle, 6.5, 7, 15.2, Alignment::center);
        R::drawCenteredInBand(
            painter, content.cpu, valueFont, colors.cpu, 15.5, bands.value, 15.2, Alignment::right);
        R::drawCenteredInBand(
            painter, QStringLiteral("M"), labelFont, pal.subtle, 6.5, 7, 6.8, Alignment::center);
        R::drawCenteredInBand(
            painter, content.memory, valueFont, colors.memory, 15.5, bands.value, 6.8, Alignment::right);
        // With a value band of 20, x is 35.5, the next divider starts at 41 and the next group at
        // 47.25.
        qreal x = 15.5 + bands.value;

        if (content.showTemp || content.showFan) {
            fillUp(painter, QRectF(x + 5.5, 5, 0.75, 12), pal.divider);
            // 11.75 is a gap of 5.5, the divider's 0.75 and another 5.5, which puts the divider
            // midway between the groups. The network group below uses the same step.
            const qreal m = x + 11.75;
            if (content.showTemp && content.showFan) {
                const QFont numberFont = R::roundedFont(8.8, QFont::DemiBold, true);
                const QFont fanFont = R::roundedFont(8.6, QFont::DemiBold, true);
                // The shared right edge of both numbers, placed by the sample's width. Numbers end
                // here and units start just after it, so the units stay put when a number gains or
                // loses a digit.
                const qreal e = m + std::ceil(samples.fanWithTemp);
                // Text is placed by its baseline, so half the capital height is taken off the
                // row's centre: capitals 6 high would sit on 12.2 and reach 18.2, centred on 15.2.
                // The smaller unit text shares this baseline.
                const qreal top = 15.2 - capHeight(numberFont) / 2;
                const TextLine number(content.temperature, numberFont);
                drawAt(painter, number, colors.temperature, e - number.width(), top);
                const TextLine unitText(content.temperatureUnit, R::roundedFont(8.2, QFont::DemiBold, false));
                // The degree unit is pulled 0.85 closer to its number than "rpm" is to the speed,
                // starting 0.55 after the edge instead of 1.4.
                drawAt(painter, unitText, colors.temperature, e + 1.4 - 0.85, top);
                const qreal bottom = 6.8 - capHeight(fanFont) / 2;
                const TextLine speed(content.fan, fanFont);
                drawAt(painter, speed, colors.fan, e - speed.width(), bottom);
                drawAt(painter, TextLine(QStringLiteral("rpm"), R::roundedFont(6.8, QFont::DemiBold, false)),
                    colors.rpm, e + 1.4, bottom);
            } else if (content.showTemp) {
                R::drawCenteredInBand(painter, content.temperature,
                    R::roundedFont(10.5, QFont::DemiBold, true), colors.temperature, m, bands.middle, 11,
                    Alignment::center);
            } else {
                const QFont fanFont = R::roundedFont(9.5, QFont::DemiBold, true);
                const qreal baseline = 11 - capHeight(fanFont) / 2;
                // Same right-edge rule as in the two-row case, but with the sample for the larger
                // font used when the fan has the middle to itself.
                const qreal e = m + std::ceil(samples.fanAlone);
                const TextLine speed(content.fan, fanFont);
                drawAt(painter, speed, colors.fan, e - speed.width(), baseline);
                drawAt(painter, TextLine(QStringLiteral("rpm"), R::roundedFont(7.2, QFont::DemiBold, false)),
                    colors.rpm, e + 1.6, baseline);
            }
            // Moves on by the band's full width, not by the text drawn, so the network group does
            // not shift with the reading.
            x = m + bands.middle;
        }

        if (content.showNetwork) {
            fillUp(painter, QRectF(x + 5.5, 5, 0.75, 12), pal.divider);
            const qreal n = x + 11.75;
            const qreal a = n + 2.75;
            const QFont rateFont = R::roundedFont(8.5, QFont::DemiBold, true);
            strokeArrow(painter, a, 17.75, 13.05, 15.05, 12.85, 1.38, pal.base);
            R::drawCenteredInBand(painter, content.download, rateFont, pal.base, n + 7, bands.rate, 15.2,
                R::rateAlignment(content.download, rateFont, bands.rate));
            // The download arrow mirrored about the middle: each pair of heights adds up to 22, as
            // 17.75 and 4.25 do. Change both arrows together.
            strokeArrow(painter, a, 4.25, 8.95, 6.95, 9.15, 1.38, pal.subtle);
            R::drawCenteredInBand(painter, content.upload, rateFont, pal.subtle, n + 7, bands.rate, 6.8,
                R::rateAlignment(content.upload, rateFont, bands.rate));
        }
    });
}
