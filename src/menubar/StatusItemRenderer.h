#pragma once

#include "menubar/MenuBarPalette.h"
#include "menubar/MenuBarReadings.h"
#include "menubar/StatusItemImage.h"
#include "models/MenuBarColorStrategy.h"
#include "models/MenuBarModuleKind.h"
#include "models/MetricSeverity.h"
#include "models/ModuleDisplayStyle.h"
#include "models/SingleIconBadgeMode.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

class AppSettings;
class MetricsStore;
class QPainter;

// Draws the menu-bar images of the three layouts from the store's readings and the settings.
// Main thread only: the fonts are registered on first use, and the fonts, their cap heights and
// glyph boxes are kept for the next image.
//
// Coordinates are points with y growing upward from the bottom edge of the 22-point image
// (y = 11 is the middle); one point is one logical pixel, and each image is drawn at the
// device-pixel ratio it is given (that of the screen it is shown on).
class StatusItemRenderer {
public:
    StatusItemRenderer() = delete;

    static constexpr qreal imageHeight = 22;
    // The ratio of an image drawn for no screen in particular.
    static constexpr qreal defaultPixelRatio = 2;

    enum class Alignment { left, center, right };

    // The fused two-row image, the single image of dials and glyphs, and one module's image.
    static StatusItemImage renderCompactStack(const MetricsStore& store, bool isDarkMenuBar);
    static StatusItemImage renderSingleIcon(const MetricsStore& store, bool isDarkMenuBar);
    static StatusItemImage renderModule(
        MenuBarModuleKind kind, const MetricsStore& store, bool isDarkMenuBar);

    // The same from readings taken out of the store beforehand.
    static StatusItemImage renderCompactStack(const MenuBarReadings& readings, const AppSettings& settings,
        bool isDarkMenuBar, qreal pixelRatio = defaultPixelRatio);
    static StatusItemImage renderSingleIcon(const MenuBarReadings& readings, const AppSettings& settings,
        bool isDarkMenuBar, qreal pixelRatio = defaultPixelRatio);
    static StatusItemImage renderModule(MenuBarModuleKind kind, const MenuBarReadings& readings,
        const AppSettings& settings, bool isDarkMenuBar, qreal pixelRatio = defaultPixelRatio);

    // --- Shared by the layouts

    static MenuBarPalette palette(bool isDarkMenuBar);
    // Whether an image is drawn in colour (and so is no template image).
    static bool needsColorRendering(
        const std::vector<MetricSeverity>& severities, MenuBarColorStrategy strategy);
    // A module's grade in the single-icon layout; GPU and battery are graded here, not by the store.
    static MetricSeverity severityForMinimalItem(MenuBarModuleKind kind, const MenuBarReadings& readings);
    // The colour of a graded element: `monochrome` unless the strategy tints it; a warning or
    // critical grade tints it in that grade's colour, and the colourful strategy draws a normal
    // grade in `accent`.
    static QColor gradedColor(MenuBarColorStrategy strategy, MetricSeverity severity,
        const QColor& monochrome, const QColor& accent, const MenuBarPalette& palette);

    // Nunito at `size` points, with Chinese from the system's CJK fonts. Nunito's digits are
    // tabular already, so `tabularDigits` changes nothing here.
    static QFont roundedFont(qreal size, QFont::Weight weight, bool tabularDigits);
    // The typographic width of one line of `text`, in points.
    static qreal measureWidth(const QString& text, const QFont& font);

    // What placing a line of text needs to know about it. The glyph bounds (the union of the
    // glyph outlines) are y-up and relative to the line's origin on its baseline: y() is the
    // lowest point of the ink.
    struct TextExtents {
        qreal width = 0;
        QRectF glyphBounds {};
        qreal capHeight = 0;
    };
    static TextExtents textExtents(const QString& text, const QFont& font);
    // Where the line's baseline origin goes to place `text` in the band from `x` of `width`,
    // centred vertically on `centerY`: on its ink for "--", "--°", "--%" and Chinese text, else on
    // half the cap height; centred horizontally on its ink when it has any.
    static QPointF bandOrigin(const QString& text, const TextExtents& extents, qreal x, qreal width,
        qreal centerY, Alignment alignment);
    // Draws `text` placed by bandOrigin() with a painter on a 22-point image; nothing when the
    // painter is not active.
    static void drawCenteredInBand(QPainter& painter, const QString& text, const QFont& font,
        const QColor& color, qreal x, qreal width, qreal centerY, Alignment alignment);

    // A fill level (a share of a ring, a bar or a gauge) held to a 4096th: finer than a pixel
    // shows at any ratio a screen has, so the level a reading draws changes only when what is
    // shown can. Not a number stays not a number.
    static double shownLevel(double level);

    // The least room between a text's ink and the shape beside it, in points.
    static constexpr qreal minimumGap = 2;
    // How a rate text goes in its column beside the arrows: right-aligned, or, when the text is
    // wider than the column, from the column's left edge, so that it keeps its gap to the arrow.
    static Alignment rateAlignment(const QString& text, const QFont& font, qreal column);

    // A clockwise or counter-clockwise arc, in degrees, y-up (0 = right, 90 = top, positive sweep
    // counter-clockwise).
    struct Arc {
        qreal startDegrees = 0;
        qreal sweepDegrees = 0;
        bool operator==(const Arc&) const = default;
    };

    // --- Two-row layout

    // Widths of the sample texts the bands are sized by (see compactSamples()).
    struct CompactSamples {
        qreal value = 0; // "99%", 9 pt
        qreal fanWithTemp = 0; // "9999", 8.6 pt
        qreal unitWithFan = 0; // "°C", 8.2 pt
        qreal rpmWithTemp = 0; // "rpm", 6.8 pt
        qreal tempAlone = 0; // "100°", 10.5 pt
        qreal fanAlone = 0; // "9999", 9.5 pt
        qreal rpmAlone = 0; // "rpm", 7.2 pt
        qreal rate = 0; // "999M", 8.5 pt
    };
    static CompactSamples compactSamples();
    struct CompactBands {
        qreal value = 0;
        qreal middle = 0;
        qreal rate = 0;
        qreal width = 0;
        bool operator==(const CompactBands&) const = default;
    };
    // `showFan` is the shown fan band: the setting and at least one fan.
    static CompactBands compactBands(
        bool showTemp, bool showFan, bool showNetwork, const CompactSamples& samples);
    // "%2.0f%%" of a percentage held to 0...99; "--%" for one that is not a number.
    static QString compactPercentText(double percent);
    struct CompactColors {
        QColor cpu, memory, temperature, fan, rpm;
        bool operator==(const CompactColors&) const = default;
    };
    static CompactColors compactColors(MenuBarColorStrategy strategy, const MenuBarReadings& readings,
        bool fanWithTemperature, const MenuBarPalette& palette);

    // --- Single-icon layout

    struct SingleIconSamples {
        qreal temperature = 0; // "100°", 10.8 pt bold
        qreal fan = 0; // "9999", 10 pt bold
        qreal rate = 0; // "999M", 8.7 pt bold
    };
    static SingleIconSamples singleIconSamples();
    struct SingleIconLayout {
        std::vector<MenuBarModuleKind> items;
        std::vector<qreal> itemX;
        std::vector<qreal> itemWidths;
        bool loneRing = false;
        bool showTags = false;
        qreal width = 0;
    };
    static SingleIconLayout singleIconLayout(std::vector<MenuBarModuleKind> items,
        SingleIconBadgeMode badgeMode, const SingleIconSamples& samples);
    struct SingleIconColors {
        QColor item, value, tag, batteryOutline, batteryLevel, downloadArrow;
    };
    static SingleIconColors singleIconColors(
        MenuBarModuleKind kind, MetricSeverity severity, MenuBarColorStrategy strategy, bool isDarkMenuBar);
    // The number inside a dial ring and the share of the ring it fills.
    struct DialDisplay {
        QString text;
        double fraction = 0;
    };
    static DialDisplay dialDisplay(MenuBarModuleKind kind, const MenuBarReadings& readings);
    // The filled arc of a dial ring; with a tag the ring is open at the bottom.
    static Arc dialRingFill(double fraction, bool tagged);
    struct BatteryDisplay {
        QString text;
        bool charging = false;
        double level = 0;
    };
    static BatteryDisplay batteryDisplay(const BatteryMetrics& battery);
    static qreal batteryLevelWidth(double level);
    // The thermometer's fill level, 0.14...1.
    static double thermometerLevel(const ThermalMetrics& thermal);
    static qreal mercuryHeight(double level);

    // --- Per-module layout

    struct ModuleData {
        QString label;
        QString value;
        double fraction = 0;
        std::vector<double> history;
        MetricSeverity severity = MetricSeverity::normal;
        QColor accent;
    };
    static ModuleData extractModuleData(MenuBarModuleKind kind, const MenuBarReadings& readings,
        const AppSettings& settings, bool isDarkMenuBar);
    // `rateSample` is the width of "999M" in the network item's 8.6-point bold font.
    static qreal moduleWidth(MenuBarModuleKind kind, ModuleDisplayStyle style, qreal rateSample);
    static double sparklineScale(MenuBarModuleKind kind, const MenuBarReadings& readings);
    // The points of the sparkline of the last 20 values in `rect` (y-up); none for fewer than two.
    static std::vector<QPointF> sparklinePoints(
        const std::vector<double>& values, double maxVal, const QRectF& rect);
    static qreal moduleBarHeight(double fraction);
    // The sparkline frame's width (24 points) narrowed to keep the minimum gap to the value text
    // right-aligned in the band from `valueX` of `valueWidth`, but no narrower than 12.
    static qreal sparklineFrameWidth(const QString& value, qreal valueX, qreal valueWidth);
    // The bar's left edge (21) moved right to keep the minimum gap after the label drawn at x 2.
    static qreal moduleBarX(const QString& label);
    static Arc moduleRingLevel(double fraction);
};
