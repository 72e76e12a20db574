/*
 * Turns metric readings and settings into the geometry, texts and colours of the menu bar images,
 * and passes the drawing itself to CompactStackImage, SingleIconImage and ModuleImage. A render
 * call that takes a MetricsStore first makes MenuBarReadings from it, then joins the overload that
 * works on readings and settings. The other functions are small steps of that layout: sample
 * widths give columns, readings give display records, and levels from 0 to 1 give arcs, heights
 * and widths. Fonts, cap heights and sample widths are kept between calls, and the first use of a
 * font registers the bundled faces, so a QGuiApplication must exist by then.
 */
#include "menubar/StatusItemRenderer.h"

#include "menubar/CompactStackImage.h"
#include "menubar/ModuleImage.h"
#include "menubar/SingleIconImage.h"
#include "menubar/StatusImageShapes.h"
#include "menubar/StatusImageText.h"
#include "menubar/StatusReadingTexts.h"
#include "menubar/StatusTextLine.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/MetricFormatter.h"
#include "models/NumberText.h"
#include "models/SmallCache.h"
#include "models/ThermalHealthState.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace StatusImageShapes;
using namespace StatusImageText;
using namespace StatusReadingTexts;
using TextLine = StatusTextLine;

} // namespace

// --- Shared

MenuBarPalette StatusItemRenderer::palette(bool isDarkMenuBar)
{
    if (isDarkMenuBar) {
        const QColor white(255, 255, 255);
        // The subtle, track and divider tones are the base colour with a lower alpha, so an image
        // drawn from these and the base alone still varies in alpha only, as StatusItemImage asks
        // of a template.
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

// Tells whether a strategy calls for colour given the severities at hand. With alertTintOnly a
// single reading that is not normal is enough, and an empty list gives false.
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
    // Reached only by a value outside the enumerators, since the switch has no default.
    return false;
}

// The severities of cpu, memory, thermal and fan come ready made in the readings, while gpu and
// battery are graded here from their raw numbers.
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
        // A missing or NaN utilization counts as normal, because the comparison with 85 is then
        // not true. 85 itself already warns.
        return utilization && *utilization >= 85 ? MetricSeverity::warning : MetricSeverity::normal;
    }
    case MenuBarModuleKind::battery: {
        const BatteryMetrics& battery = readings.battery;
        // Charge matters only while the battery is being drained: a plugged-in battery at 5
        // percent stays normal.
        if (!battery.isPresent || battery.isPluggedIn)
            return MetricSeverity::normal;
        // The lower limit has to be tested first, or 7 percent would stop at the warning. The
        // limits are exclusive: 10 gives a warning and 20 is normal.
        if (battery.chargePercent < 10)
            return MetricSeverity::critical;
        if (battery.chargePercent < 20)
            return MetricSeverity::warning;
        return MetricSeverity::normal;
    }
    }
    return MetricSeverity::normal;
}

// Chooses one colour in a fixed order: monochromeAlways beats the severity, a severity beats the
// accent, and the accent is left for a normal reading under colorfulAlways. The caller supplies
// the monochrome tone, so a secondary text can pass the subtle one.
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
    thread_local SmallCache<std::pair<qreal, QFont::Weight>, QFont> fonts;
    // The key holds size and weight but not tabularDigits, so both values of that flag share one
    // font. Whatever else comes to affect the font must join the key, or a call would receive a
    // font made for another.
    return fonts.get({size, weight}, [&] {
        QFont font;
        // Chinese from the CJK faces; emoji (names that come from outside may hold them) from
        // the colour emoji face rather than as empty boxes.
        font.setFamilies({roundedFamily(), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Color Emoji")});
        font.setPointSizeF(size);
        font.setWeight(weight);
        // Unhinted outlines keep the widths linear in the size, as the layout arithmetic expects.
        font.setHintingPreference(QFont::PreferNoHinting);
        // Bound to the device the texts are laid out on, a layout takes the font as it is, with
        // the face it has found, instead of resolving a copy of its own every time.
        return QFont(font, &referenceDevice());
    });
}

// The width is that of the laid-out line, the same measure bandOrigin uses for right alignment,
// and not the width of the ink.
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

// Rounds a level to steps of 1/4096, so that differences too small to matter give equal values:
// 0.50001 becomes 2048.04, then 2048, then 0.5. The step is a power of two, so the division adds
// no rounding error. NaN stays NaN.
double StatusItemRenderer::shownLevel(double level)
{
    return std::round(level * 4096) / 4096;
}

StatusItemRenderer::Alignment StatusItemRenderer::rateAlignment(
    const QString& text, const QFont& font, qreal column)
{
    // A text wider than its column is set from the left so that it overflows to the right. Set
    // from the right, a 24-point text in a 20-point column would begin 4 points before the column
    // and run into what stands there.
    return measureWidth(text, font) > column ? Alignment::left : Alignment::right;
}

// Gives the baseline origin, in y-up points, that puts a text in the middle of a band. With a cap
// height of 6.4 and a centre at 11 the baseline lies at 11 - 3.2 = 7.8.
QPointF StatusItemRenderer::bandOrigin(
    const QString& text, const TextExtents& extents, qreal x, qreal width, qreal centerY, Alignment alignment)
{
    const QRectF& ink = extents.glyphBounds;
    // Ink flatter than 0.1 has no useful middle, so such a text falls back to the cap height.
    const qreal mid
        = centresOnInk(text) && ink.height() > 0.1 ? ink.y() + ink.height() / 2 : extents.capHeight / 2;
    qreal start = x;
    switch (alignment) {
    case Alignment::left:
        break;
    case Alignment::right:
        // The start lies left of x when the text is wider than the band; rateAlignment exists to
        // avoid this for the rates.
        start = x + width - extents.width;
        break;
    case Alignment::center:
        // Centres the visible ink and takes off its offset from the origin. For ink 10 wide at
        // offset 0.5 in a 20-point band at x = 0 the start is 5 - 0.5 = 4.5, and the ink covers 5
        // to 15. A text without ink, such as a blank, is centred by its layout width.
        start = ink.width() > 0.1 ? x + (width - ink.width()) / 2 - ink.x() : x + (width - extents.width) / 2;
        break;
    }
    return {start, centerY - mid};
}

void StatusItemRenderer::drawCenteredInBand(QPainter& painter, const QString& text, const QFont& font,
    const QColor& color, qreal x, qreal width, qreal centerY, Alignment alignment)
{
    // A painter that has not begun on a device has nothing to paint on, so the layout is spared.
    if (!painter.isActive())
        return;
    const TextLine line(text, font);
    // The ink is needed only where it places the text.
    const bool needsInk = alignment == Alignment::center || centresOnInk(text);
    // An empty rectangle may stand in for the ink because bandOrigin reads it just in the two
    // cases of needsInk. If another alignment there starts to use the ink, needsInk has to cover
    // it too.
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
        // The samples share one weight and differ in size, so a sample's size has to change
        // together with the size its text is drawn at, or the column no longer fits.
        const auto w = [](const char16_t* text, qreal size, bool tabular) {
            return measureWidth(QString::fromUtf16(text), roundedFont(size, QFont::DemiBold, tabular));
        };
        // The percentage sample is "99%" because compactPercentText stops at 99. Columns taken
        // from samples rather than current values keep the item's width steady while the readings
        // change.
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

// Works out the columns of the two-row image from the sample widths, rounding each text width up
// before the gaps are added. With samples of 17.2 for the value, 21.3 for the temperature alone
// and 22.5 for the rate, the bands are 18, 22 and 23, and the width is 18 + 22 + 33.75 + 41.75 =
// 115.5, rounded up to 116.
StatusItemRenderer::CompactBands StatusItemRenderer::compactBands(
    bool showTemp, bool showFan, bool showNetwork, const CompactSamples& s)
{
    CompactBands bands;
    bands.value = std::ceil(s.value);
    // Temperature and fan stand in one column, so the number width comes from the fan sample and
    // the unit width from the wider of "°C" and "rpm".
    if (showTemp && showFan)
        bands.middle
            = std::ceil(s.fanWithTemp) + 1.4 + std::max(std::ceil(s.unitWithFan), std::ceil(s.rpmWithTemp));
    else if (showTemp)
        bands.middle = std::ceil(s.tempAlone);
    else if (showFan)
        bands.middle = std::ceil(s.fanAlone) + 1.6 + std::ceil(s.rpmAlone);
    bands.rate = std::ceil(s.rate);
    // A hidden block takes its own gaps away with it, and the 9 and 13 points beside the value
    // column remain in every case.
    bands.width = std::ceil(bands.value + 9 + 13 + (showTemp || showFan ? bands.middle + 11.75 : 0)
        + (showNetwork ? bands.rate + 7 + 11.75 : 0));
    return bands;
}

QString StatusItemRenderer::compactPercentText(double percent)
{
    // This has to come before the clamp, which would let NaN through.
    if (!std::isfinite(percent))
        return QStringLiteral("--%");
    // The clamp comes before the rounding to whole digits, so 99.7 reads "99%" and not "100%". One
    // digit is padded, 5 becoming " 5%", which keeps the text at three characters.
    return NumberText::fixed(std::clamp(percent, 0.0, 99.0), 0).rightJustified(2, u' ') + u'%';
}

// Grades the readings of the two-row image separately, so a hot CPU does not tint the memory.
StatusItemRenderer::CompactColors StatusItemRenderer::compactColors(MenuBarColorStrategy strategy,
    const MenuBarReadings& readings, bool fanWithTemperature, const MenuBarPalette& palette)
{
    CompactColors colors;
    colors.cpu = gradedColor(strategy, readings.cpuSeverity, palette.base, palette.blue, palette);
    colors.memory = gradedColor(strategy, readings.memorySeverity, palette.base, palette.purple, palette);
    colors.temperature
        = gradedColor(strategy, readings.thermalSeverity, palette.base, palette.green, palette);
    // Beside a temperature the fan is secondary: its monochrome tone is the subtle one and the
    // unit shares it. On its own it takes the base tone, and the unit is set back by its alpha
    // instead.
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
    // Leaves out the pixel ratio, so the image is drawn at the default ratio of the overload
    // below.
    return renderCompactStack(MenuBarReadings::from(store), store.settings(), isDarkMenuBar);
}

StatusItemImage StatusItemRenderer::renderCompactStack(
    const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar, qreal pixelRatio)
{
    // The content is gathered first and then drawn, so the pixel ratio has no part in what is
    // shown.
    return CompactStackImage::draw(CompactStackImage::content(readings, settings, isDarkMenuBar), pixelRatio);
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

// Places the chosen items side by side and gives each its width and left edge. For cpu and battery
// the widths are 21 and 29, the total is 9 + 50 + 7 = 66, and the items start at 4.5 and 32.5.
StatusItemRenderer::SingleIconLayout StatusItemRenderer::singleIconLayout(
    std::vector<MenuBarModuleKind> items, SingleIconBadgeMode badgeMode, const SingleIconSamples& samples)
{
    SingleIconLayout layout;
    // An empty choice becomes a cpu ring. The code below relies on at least one item: front()
    // needs it, and size() - 1 would wrap around at zero.
    layout.items = items.empty() ? std::vector {MenuBarModuleKind::cpu} : std::move(items);
    const auto rings = std::count_if(layout.items.begin(), layout.items.end(), isRing);
    layout.loneRing = layout.items.size() == 1 && isRing(layout.items.front());
    // In automatic mode tags appear from two rings on, when the rings have to be told apart; other
    // items do not count.
    layout.showTags = badgeMode == SingleIconBadgeMode::always
        || (badgeMode == SingleIconBadgeMode::automatic && rings > 1);
    qreal sum = 0;
    for (const MenuBarModuleKind kind : layout.items) {
        // The width of a ring, which the cpu, memory and gpu cases keep.
        qreal width = 21;
        switch (kind) {
        case MenuBarModuleKind::cpu:
        case MenuBarModuleKind::memory:
        case MenuBarModuleKind::gpu:
            break;
        case MenuBarModuleKind::thermal:
            // The sample is rounded up before the icon's room is added, so 24.3 gives 25 + 10 =
            // 35.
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
        // Centres the 21-point ring in the 26 points, leaving 2.5 on either side. The general
        // margins below do not apply to it.
        layout.itemX = {26.0 / 2 - 10.5};
        return layout;
    }
    const qreal margin = layout.items.size() == 1 ? 3 : 4.5;
    // Gaps of 7 lie between the items only, hence one fewer than there are items. The loop below
    // adds the same 7, so the two have to change together.
    layout.width = std::ceil(2 * margin + sum + 7 * static_cast<qreal>(layout.items.size() - 1));
    qreal x = margin;
    for (const qreal width : layout.itemWidths) {
        layout.itemX.push_back(x);
        x += width + 7;
    }
    return layout;
}

// Derives the colours of one item in the single image from its severity. The accents here are
// separate from those in extractModuleData, where gpu and thermal have others, so a change in one
// place does not reach the other.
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
    // With colour on, a normal item shows its accent in the icon while its number keeps the base
    // colour for legibility; an alert colours both.
    colors.value = colorful && normal ? pal.base : colors.item;
    colors.tag = normal && !colorful ? pal.subtle : colors.item;
    // The test is on the severity, not on the tint. Under monochromeAlways a warning leaves the
    // item in the base colour, yet the outline goes from the softened tone to full strength.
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

// Gives the number and the ring fill for the three kinds shown as dials; other kinds get the
// placeholder.
StatusItemRenderer::DialDisplay StatusItemRenderer::dialDisplay(
    MenuBarModuleKind kind, const MenuBarReadings& readings)
{
    // A reading that is not a number has no whole number to show: a placeholder and no fill.
    const auto display = [](double percent) {
        if (!std::isfinite(percent))
            return DialDisplay {.text = QStringLiteral("--"), .fraction = 0};
        // The text stops at 99 to stay within two digits, while the fraction keeps the unrounded
        // value: 99.7 gives "99" and 0.997. The fraction is not bounded here; dialRingFill does
        // that.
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

// Turns a fraction into a clockwise arc, with a minimum so that a small reading stays visible.
// Half gives a sweep of -146 on a tagged ring and -180 on a plain one.
StatusItemRenderer::Arc StatusItemRenderer::dialRingFill(double fraction, bool tagged)
{
    // NaN is tested first, since NaN < 1 is false and would give a full ring. Negative values end
    // at 0.06 as well.
    const double f = std::isnan(fraction) ? 0.06 : fraction < 1 ? std::max(fraction, 0.06) : 1.0;
    // A tagged ring is open at the bottom: 292 degrees from 236 leave a gap of 68 centred on 270.
    // The floor of 18 degrees takes over for the smallest fractions, as 0.06 * 292 is 17.52.
    if (tagged)
        return Arc {.startDegrees = 236, .sweepDegrees = -std::max(f * 292, 18.0)};
    // Stops just short of a whole turn, so the arc keeps two distinct ends.
    return Arc {.startDegrees = 90, .sweepDegrees = -std::min(f * 360, 359.2)};
}

StatusItemRenderer::BatteryDisplay StatusItemRenderer::batteryDisplay(const BatteryMetrics& battery)
{
    // A machine without a battery shows as a full one on mains power, whatever the charge field
    // holds.
    if (!battery.isPresent)
        return BatteryDisplay {.text = QStringLiteral("AC"), .charging = true, .level = 1};
    const double charge = battery.chargePercent;
    if (!std::isfinite(charge))
        return BatteryDisplay {.text = QStringLiteral("--"), .charging = battery.isCharging, .level = 0};
    // Unlike the dials, the battery may show 100. The level is passed on unbounded, and
    // batteryLevelWidth limits it.
    return BatteryDisplay {.text = NumberText::fixed(std::clamp(std::round(charge), 0.0, 100.0), 0),
        .charging = battery.isCharging,
        .level = charge / 100};
}

qreal StatusItemRenderer::batteryLevelWidth(double level)
{
    if (std::isnan(level))
        level = 0;
    // The full width is 21.4 points: 0.5 gives 10.7, and from 0.08 down it stays at about 1.7 so
    // that a sliver remains. NaN was set to 0 above because it would otherwise count as full.
    return level < 1 ? std::max(level, 0.08) * 21.4 : 21.4;
}

// The fill of the thermometer, from the temperature if there is a usable one and otherwise from
// the coarse thermal state.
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
    // 2.4 points are always filled and 9.4 follow the level: 0.5 gives 7.1, and a full level 11.8.
    // The lower bound repeats the one in thermometerLevel, for levels that come from elsewhere.
    return level < 1 ? std::max(level, 0.14) * 9.4 + 2.4 : 11.8;
}

StatusItemImage StatusItemRenderer::renderSingleIcon(const MetricsStore& store, bool isDarkMenuBar)
{
    return renderSingleIcon(MenuBarReadings::from(store), store.settings(), isDarkMenuBar);
}

StatusItemImage StatusItemRenderer::renderSingleIcon(
    const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar, qreal pixelRatio)
{
    return SingleIconImage::draw(SingleIconImage::content(readings, settings, isDarkMenuBar), pixelRatio);
}

// --- Per-module layout

StatusItemRenderer::ModuleData StatusItemRenderer::extractModuleData(
    MenuBarModuleKind kind, const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar)
{
    // The records below are filled by position (label, value text, fraction, history, severity,
    // accent), so they depend on the order of the fields in ModuleData.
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
        // The fraction is taken from degrees Celsius whatever unit the text uses, with 105 as
        // full: 63 °C gives 0.6. It may pass 1, and the functions that turn it into a shape limit
        // it.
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
        // The share is the place between the slowest and fastest speed: 3600 between 1200 and 6000
        // gives 0.5. Without a proper range the division would have no meaning, so a turning fan
        // counts as full and a still one as empty.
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
        // A warning needs a battery that is present and unplugged. The limit of 15 belongs to this
        // layout and is apart from the 10 and 20 of severityForMinimalItem.
        const bool low = battery.isPresent && !battery.isPluggedIn && battery.chargePercent < 15;
        // The history is left empty, so sparklinePoints has no line to give for a battery.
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

// Widths depend on kind and style but not on the current value, so the item does not shift its
// neighbours as readings change. The network ignores the style: a sample of 22.5 gives 23 + 18.2,
// rounded up to 42.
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

// The value that reaches the top of the sparkline, in the unit of the history: degrees, rpm or
// percent. 6000 stands in when there is no fan.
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

// Maps the latest 20 values at most onto a y-up rectangle, one point inside its edges. Twelve
// values in a width of 24 lie 22 / 11 = 2 points apart; fewer values are stretched over the same
// width.
std::vector<QPointF> StatusItemRenderer::sparklinePoints(
    const std::vector<double>& values, double maxVal, const QRectF& rect)
{
    const size_t n = std::min<size_t>(values.size(), 20);
    // One value makes no line, and the step below would divide by zero.
    if (n < 2)
        return {};
    const qreal step = (rect.width() - 2) / static_cast<qreal>(n - 1);
    std::vector<QPointF> points;
    points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // Counts from the end: of 30 values the first used is number 10, and the last one lands at
        // the right edge.
        const double value = values[values.size() - n + i];
        // A scale under 1, such as a fan that reports no maximum speed, is not divided by; the
        // value is then taken as a fraction and clamped.
        const double scaled = maxVal >= 1 ? value / maxVal : value;
        const double v = std::clamp(finiteOr(scaled, 0), 0.0, 1.0);
        points.emplace_back(
            rect.x() + 1 + step * static_cast<qreal>(i), rect.y() + 1 + v * (rect.height() - 2));
    }
    return points;
}

qreal StatusItemRenderer::moduleBarHeight(double fraction)
{
    // The bar is 14 points at full: 0.5 gives 7, while 0.1 would give 1.4 and is raised to 2 to
    // stay visible.
    return std::max(14 * std::clamp(finiteOr(fraction, 0), 0.0, 1.0), 2.0);
}

// Lets the sparkline's frame grow up to the ink of the value beside it, less the minimum gap. The
// band's centre of 11 has no effect here, as just the x of the origin is read.
qreal StatusItemRenderer::sparklineFrameWidth(const QString& value, qreal valueX, qreal valueWidth)
{
    const QFont font = roundedFont(9, QFont::DemiBold, true);
    const TextExtents extents = textExtents(value, font);
    const qreal inkLeft
        = bandOrigin(value, extents, valueX, valueWidth, 11, Alignment::right).x() + extents.glyphBounds.x();
    constexpr qreal frameX = 2;
    // A very wide value would squeeze the frame away, so it keeps 12 points even if the gap then
    // shrinks; a short one does not stretch it beyond 24.
    return std::clamp(inkLeft - minimumGap - frameX, 12.0, 24.0);
}

qreal StatusItemRenderer::moduleBarX(const QString& label)
{
    const TextExtents extents = textExtents(label, roundedFont(7.5, QFont::DemiBold, false));
    constexpr qreal labelX = 2;
    // The bar starts at 21 unless the label's ink reaches further. The position is rounded up to
    // quarter points, 21.3 becoming 21.5, so rounding does not eat into the gap.
    return std::max(21.0, std::ceil((labelX + extents.glyphBounds.right() + minimumGap) * 4) / 4);
}

// The module ring starts at the top and runs clockwise: 0.25 gives -90. The smallest sweep is 18
// degrees, and unlike the plain ring of dialRingFill a full one closes the whole circle.
StatusItemRenderer::Arc StatusItemRenderer::moduleRingLevel(double fraction)
{
    // std::max would return NaN when it is the first argument, so it is replaced beforehand.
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

StatusItemImage StatusItemRenderer::renderModule(MenuBarModuleKind kind, const MenuBarReadings& readings,
    const AppSettings& settings, bool isDarkMenuBar, qreal pixelRatio)
{
    return ModuleImage::draw(ModuleImage::content(kind, readings, settings, isDarkMenuBar), pixelRatio);
}
