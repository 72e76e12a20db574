/*
 * Draws the card for temperatures and fans from the store's readings. updateHeader() sets the
 * card's tone and three pills, while drawContent() runs a y position down the card through the
 * temperature chart, the sensors and the fans. The same drawing code also measures: with a null
 * painter it paints nothing and just returns where the content ends. Each step that moves y must
 * therefore stay outside the painter checks, or the measured and the painted height would part. A
 * click on the sensor row flips m_showAllSensors, which the next pass reads.
 */
#include "views/dashboard/ThermalCardView.h"

#include "collectors/ThermalCollector.h"
#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/MetricFormatter.h"
#include "models/NumberText.h"
#include "views/theme/AreaSparklineView.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"
#include "views/theme/SegmentedBarView.h"
#include "views/theme/SymbolImage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// These sizes serve measuring and painting alike, so a change to one moves both together.
constexpr qreal contentSpacing = 8;
constexpr qreal gridRowSpacing = 6;
constexpr qreal gridColumnSpacing = 8;
constexpr qreal tileHorizontalPadding = 8;
constexpr qreal tileVerticalPadding = 4.5;
constexpr qreal tileRadius = 8;
constexpr qreal sensorRowSpacing = 3.5;
constexpr qreal fanSectionSpacing = 6;
constexpr qreal fanRowSpacing = 5;
// The bar and the speed have fixed widths so that they line up in columns from fan to fan,
// whatever the names and digits.
constexpr qreal fanBarWidth = 68;
constexpr qreal fanBarHeight = 6.5;
constexpr qreal fanRpmWidth = 62;
constexpr qreal fanRowGap = 8;

QColor fg(PastelTone tone)
{
    return KestroTheme::colors(tone).fg;
}

} // namespace

ThermalCardView::ThermalCardView(MetricsStore& store, AppSettings& settings, QWidget* parent)
    : MetricCardView(store, settings, DashboardCardKind::thermal, QStringLiteral("温度与散热"),
        QStringLiteral("thermometer.high"), PastelTone::green, parent)
    , m_statusPill(addPill(PastelTone::green, std::nullopt, 10.5, QFont::Medium))
    , m_fanPill(addPill(PastelTone::blue, QStringLiteral("fan.fill"), 10, QFont::DemiBold))
    , m_temperaturePill(addPill(PastelTone::green, std::nullopt, 11.5, QFont::DemiBold))
{
    // Comes when the three pills exist, as updateHeader() works on them.
    finishSetup();
}

// The flag flips even when there is no canvas yet; the next drawing then shows the new state.
void ThermalCardView::toggleAllSensors()
{
    m_showAllSensors = !m_showAllSensors;
    if (canvas() != nullptr)
        canvas()->detailToggled(150);
}

// A thermal state other than nominal takes precedence, and the severity speaks only when the state
// is nominal. So a nominal state with critical severity reads as overheated, while a non-nominal
// state shows its own label even at normal severity.
QString ThermalCardView::thermalStatusLabel(ThermalHealthState state, MetricSeverity severity)
{
    if (state != ThermalHealthState::nominal)
        return label(state);
    switch (severity) {
    case MetricSeverity::warning:
        return QStringLiteral("偏热");
    case MetricSeverity::critical:
        return QStringLiteral("过热");
    case MetricSeverity::normal:
        break;
    }
    return QStringLiteral("正常");
}

// The limits belong to the warmer tone: 88 is red, 87.9 orange, 72 orange and 71.9 green. This
// grades a single reading and is separate from the severity that colours the header.
PastelTone ThermalCardView::temperatureTone(double celsius)
{
    if (celsius >= 88)
        return PastelTone::red;
    if (celsius >= 72)
        return PastelTone::orange;
    return PastelTone::green;
}

// Gives one entry for each category that has sensors, in the order of allCases() and not by heat.
// There are never more entries than sensors, which drawSensors() relies on when it decides whether
// to offer the full list.
std::vector<ThermalCardView::GroupEntry> ThermalCardView::summarizedCategories(
    const std::vector<TemperatureSensor>& sensors)
{
    std::vector<GroupEntry> entries;
    for (const SensorCategory category : allCases<SensorCategory>()) {
        std::vector<TemperatureSensor> group;
        for (const TemperatureSensor& sensor : sensors) {
            if (sensor.category == category)
                group.push_back(sensor);
        }
        if (group.empty())
            continue;
        // The group is not empty here, so the iterator can be dereferenced.
        const auto hottest = std::max_element(group.begin(), group.end(),
            [](const TemperatureSensor& a, const TemperatureSensor& b) { return a.celsius < b.celsius; });
        double value = hottest->celsius;
        // A category shows its hottest sensor, so readings of 41 and 55 give 55. The processor
        // group shows the collector's primary temperature instead and falls back to its hottest
        // sensor when there is none.
        if (category == SensorCategory::cpu)
            value = ThermalCollector::computePrimaryTemperature(group).value_or(value);
        entries.emplace_back(category, value);
    }
    return entries;
}

// The share of the bar to fill, from 0 to 1. A turning fan gets at least 0.06 so that it stays
// visible: 100 of 6000 RPM would be 0.017 and becomes 0.06, 3000 gives 0.5, and 7000 is cut to 1.
// A maximum of 0 counts as 1, which avoids dividing by zero.
double ThermalCardView::fanBarFraction(double currentRPM, double maxRPM)
{
    // Written as a negation so that a NaN speed also ends as an empty bar.
    if (!(currentRPM > 0))
        return 0;
    return std::min(std::max(currentRPM / std::max(maxRPM, 1.0), 0.06), 1.0);
}

// The top of the fan chart: 6000 without a primary fan, and never below 1000, so a fan reporting a
// maximum of 0 still gets a usable scale.
double ThermalCardView::fanChartMaximum(const ThermalMetrics& thermal)
{
    const auto fan = thermal.primaryFan();
    return std::max(1000.0, fan ? fan->maxRPM : 6000.0);
}

QString ThermalCardView::sensorToggleText(bool showingAll, std::size_t sensorCount)
{
    if (showingAll)
        return QStringLiteral("收起详细传感器");
    return QStringLiteral("查看全部 ") + NumberText::integer(static_cast<int64_t>(sensorCount))
        + QStringLiteral(" 个硬件传感器");
}

// The percentage is the fan's own, not fanBarFraction(), so the bar's lower limit does not show up
// in the text.
QString ThermalCardView::fanSummary(const FanReading& fan)
{
    return NumberText::fixed(fan.speedPercent(), 0) + QStringLiteral("% · ")
        + NumberText::fixed(fan.minRPM, 0) + QStringLiteral("–") + NumberText::fixed(fan.maxRPM, 0)
        + QStringLiteral(" RPM");
}

// The thermal severity colours the card, the status pill and the temperature pill together. The
// fan pill follows the fan's severity, so it can warn while the rest stays green.
void ThermalCardView::updateHeader()
{
    const ThermalMetrics& thermal = m_store.thermal();
    const MetricSeverity severity = m_store.thermalSeverity();
    const PastelTone tone = PastelTone::forSeverity(severity, PastelTone::green);
    setTone(tone);
    showPill(m_statusPill, thermalStatusLabel(thermal.thermalState, severity), tone);
    const auto fan = thermal.primaryFan();
    // Without a primary fan the pill is given no text, whereas a missing temperature below is
    // shown as dashes.
    showPill(m_fanPill, fan ? std::optional(MetricFormatter::fanRPM(fan->currentRPM)) : std::nullopt,
        PastelTone::forSeverity(m_store.fanSeverity(), PastelTone::blue));
    showPill(m_temperaturePill,
        thermal.primaryCelsius
            ? MetricFormatter::temperature(*thermal.primaryCelsius, m_settings.temperatureUnit())
            : QStringLiteral("--"),
        tone);
}

// Returns the height of the content. Targets are collected for the sensor toggle alone; the charts
// and fans take no clicks.
qreal ThermalCardView::drawContent(QPainter* painter, qreal width, std::vector<CardCanvas::Target>* targets)
{
    const ThermalMetrics& thermal = m_store.thermal();
    const bool compact = m_settings.compactDashboard();
    qreal y = 0;
    // Without history neither the chart nor the gap under it takes room. With it, the sensors
    // start at 36 + 8 = 44, or at 36 in the compact layout.
    if (!m_store.thermalHistory().empty()) {
        const qreal height = compact ? 28 : 36;
        if (painter != nullptr) {
            const PastelTone tone = PastelTone::forSeverity(m_store.thermalSeverity(), PastelTone::green);
            // The chart's maximum is a constant here, unlike the fan chart, which takes its own
            // from the fan.
            AreaSparklineView::paint(*painter, {0, y, width, height}, m_store.thermalHistory(), nullptr,
                110.0, fg(tone), fg(PastelTone::orange));
        }
        y += height + contentSpacing;
    }
    y = drawSensors(painter, y, width, targets);
    if (!thermal.fans.empty())
        y = drawFans(painter, y + contentSpacing, width);
    return y;
}

// Takes the y to start at and returns the y below the last thing drawn. It stops early in three
// cases: no sensors, nothing to expand, or the list collapsed.
qreal ThermalCardView::drawSensors(
    QPainter* painter, qreal y, qreal width, std::vector<CardCanvas::Target>* targets)
{
    const ThermalMetrics& thermal = m_store.thermal();
    const TemperatureUnit unit = m_settings.temperatureUnit();
    // With no readings, one line naming the thermal state stands in for the tiles.
    if (thermal.sensors.empty()) {
        const QFont font = KestroTheme::roundedFont(11, QFont::Normal);
        const qreal height = CardCanvas::lineHeight(font);
        if (painter != nullptr)
            CardCanvas::drawText(*painter, {0, y, width, height}, Qt::AlignLeft | Qt::AlignVCenter, font,
                KestroTheme::textSecondary(),
                QStringLiteral("当前热管理状态：") + label(thermal.thermalState));
        return y + height;
    }

    const std::vector<GroupEntry> groups = summarizedCategories(thermal.sensors);
    const QFont titleFont = KestroTheme::roundedFont(10.5, QFont::Medium);
    const QFont valueFont = KestroTheme::roundedDigits(10.5, QFont::DemiBold);
    const qreal tileHeight = std::max(CardCanvas::lineHeight(titleFont), CardCanvas::lineHeight(valueFont))
        + 2 * tileVerticalPadding;
    // Two columns share the width left by the gap: 300 gives tiles of 146, the second starting at
    // 154. A width below the gap gives 0 instead of a negative size.
    const qreal tileWidth = std::max(0.0, (width - gridColumnSpacing) / 2);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // y stays at the top of the current pair and moves down before the third tile, the fifth
        // and so on. The height of the last pair is added after the loop, so three tiles take two
        // tile heights and one gap of 6.
        if (i > 0 && i % 2 == 0)
            y += tileHeight + gridRowSpacing;
        // Measuring leaves the loop body here, after y has moved.
        if (painter == nullptr)
            continue;
        const auto& [category, celsius] = groups[i];
        const ToneColors colors = KestroTheme::colors(temperatureTone(celsius));
        const QRectF tile(
            static_cast<qreal>(i % 2) * (tileWidth + gridColumnSpacing), y, tileWidth, tileHeight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.pillBg);
        painter->drawRoundedRect(tile, tileRadius, tileRadius);
        painter->setBrush(Qt::NoBrush);
        const QRectF inner = tile.adjusted(tileHorizontalPadding, 0, -tileHorizontalPadding, 0);
        const QString value = MetricFormatter::temperature(celsius, unit);
        // The value is measured first and the title gets what remains, less a gap of 4, so a long
        // title cannot run into the number.
        const qreal valueWidth = std::min(CardCanvas::textWidth(valueFont, value), inner.width());
        CardCanvas::drawText(*painter, inner, Qt::AlignRight | Qt::AlignVCenter, valueFont, colors.fg, value);
        CardCanvas::drawText(*painter, inner.adjusted(0, 0, -(valueWidth + 4), 0),
            Qt::AlignLeft | Qt::AlignVCenter, titleFont, colors.fg, rawValue(category));
    }
    y += tileHeight;

    // As many groups as sensors means that each tile already stands for a single sensor, so a list
    // would add nothing and no toggle is offered. Five sensors in three groups go on, three in
    // three stop here, even if the list was expanded earlier.
    if (thermal.sensors.size() <= groups.size())
        return y;

    y += contentSpacing;
    const QFont toggleFont = KestroTheme::roundedFont(10.5, QFont::Medium);
    const QFont peakFont = KestroTheme::roundedDigits(10, QFont::Medium);
    const qreal toggleHeight = std::max(CardCanvas::lineHeight(toggleFont), CardCanvas::lineHeight(peakFont));
    if (painter != nullptr) {
        const QRectF row(0, y, width, toggleHeight);
        // Stays 0 without a peak, which leaves the toggle text the full width.
        qreal peakWidth = 0;
        if (thermal.maxCelsius) {
            const QString peak
                = QStringLiteral("峰值 ") + MetricFormatter::temperature(*thermal.maxCelsius, unit);
            peakWidth = std::min(CardCanvas::textWidth(peakFont, peak) + 8, width);
            CardCanvas::drawText(
                *painter, row, Qt::AlignRight | Qt::AlignVCenter, peakFont, KestroTheme::textMuted(), peak);
        }
        CardCanvas::drawText(*painter, row.adjusted(0, 0, -peakWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
            toggleFont, KestroTheme::textSecondary(),
            sensorToggleText(m_showAllSensors, thermal.sensors.size()));
        // The whole row takes the click, the peak on the right included. The callback captures
        // this card, so the target must not outlive it.
        if (targets != nullptr)
            targets->push_back({row, [this] { toggleAllSensors(); }});
    }
    y += toggleHeight;
    if (!m_showAllSensors)
        return y;

    // The list lies 2 pt lower than the stack's spacing puts it.
    y += contentSpacing + 2;
    const QFont nameFont = KestroTheme::roundedFont(10, QFont::Normal);
    const QFont celsiusFont = KestroTheme::roundedDigits(10, QFont::DemiBold);
    const qreal rowHeight = std::max(CardCanvas::lineHeight(nameFont), CardCanvas::lineHeight(celsiusFont));
    // The list is cut at listedSensors and keeps the order in which the sensors were delivered.
    const std::size_t count = std::min(thermal.sensors.size(), listedSensors);
    for (std::size_t i = 0; i < count; ++i) {
        // Gaps go between rows, not before the first: three rows take three heights and 2 × 3.5 =
        // 7.
        if (i > 0)
            y += sensorRowSpacing;
        if (painter != nullptr) {
            const TemperatureSensor& sensor = thermal.sensors[i];
            const QRectF row(0, y, width, rowHeight);
            const QString value = MetricFormatter::temperature(sensor.celsius, unit);
            const qreal valueWidth = std::min(CardCanvas::textWidth(celsiusFont, value), width);
            CardCanvas::drawText(*painter, row, Qt::AlignRight | Qt::AlignVCenter, celsiusFont,
                fg(temperatureTone(sensor.celsius)), value);
            CardCanvas::drawText(*painter, row.adjusted(0, 0, -(valueWidth + 8), 0),
                Qt::AlignLeft | Qt::AlignVCenter, nameFont, KestroTheme::textSecondary(), sensor.name);
        }
        y += rowHeight;
    }
    return y;
}

// Called only when there is at least one fan. The header, the chart and the rows share the tone of
// the fan severity.
qreal ThermalCardView::drawFans(QPainter* painter, qreal y, qreal width)
{
    const ThermalMetrics& thermal = m_store.thermal();
    const PastelTone fanTone = PastelTone::forSeverity(m_store.fanSeverity(), PastelTone::blue);
    const auto fastest = thermal.primaryFan();
    // The divider is one unit high and has the usual gap beneath it, so the header starts 9 below
    // the y passed in.
    if (painter != nullptr)
        painter->fillRect(QRectF(0, y, width, 1), KestroTheme::dividerColor());
    y += 1 + contentSpacing;

    // Header row.
    const QFont headerFont = KestroTheme::roundedFont(10.5, QFont::DemiBold);
    const QFont summaryFont = KestroTheme::roundedDigits(9.5, QFont::Medium);
    const qreal symbol = SymbolImage::sideForFontSize(10);
    // The tallest of the symbol and the two texts sets the height, and all three are centred in
    // it.
    const qreal headerHeight
        = std::max({symbol, CardCanvas::lineHeight(headerFont), CardCanvas::lineHeight(summaryFont)});
    if (painter != nullptr) {
        const QRectF row(0, y, width, headerHeight);
        SymbolImage::paint(*painter, {0, row.center().y() - symbol / 2, symbol, symbol},
            QStringLiteral("fan.fill"), fg(fanTone));
        // The title gives up just the room the summary takes, and none without a primary fan.
        qreal summaryWidth = 0;
        if (fastest) {
            const QString summary = fanSummary(*fastest);
            summaryWidth = std::min(CardCanvas::textWidth(summaryFont, summary) + 6, width);
            CardCanvas::drawText(*painter, row, Qt::AlignRight | Qt::AlignVCenter, summaryFont,
                KestroTheme::textMuted(), summary);
        }
        CardCanvas::drawText(*painter, row.adjusted(symbol + 6, 0, -summaryWidth, 0),
            Qt::AlignLeft | Qt::AlignVCenter, headerFont, KestroTheme::textPrimary(),
            QStringLiteral("散热风扇"));
    }
    y += headerHeight;

    // A line needs two points, so a first single reading draws no chart and takes no room, its gap
    // included.
    if (m_store.fanHistory().size() >= 2) {
        const qreal height = m_settings.compactDashboard() ? 22 : 28;
        y += fanSectionSpacing;
        if (painter != nullptr)
            AreaSparklineView::paint(*painter, {0, y, width, height}, m_store.fanHistory(), nullptr,
                fanChartMaximum(thermal), fg(fanTone), fg(PastelTone::orange));
        y += height;
    }

    y += fanSectionSpacing;
    const QFont nameFont = KestroTheme::roundedFont(10.5, QFont::Medium);
    const QFont rpmFont = KestroTheme::roundedDigits(10.5, QFont::DemiBold);
    // The bar counts too, so it fits even if the fonts are smaller than it.
    const qreal rowHeight
        = std::max({CardCanvas::lineHeight(nameFont), CardCanvas::lineHeight(rpmFont), fanBarHeight});
    for (std::size_t i = 0; i < thermal.fans.size(); ++i) {
        if (i > 0)
            y += fanRowSpacing;
        if (painter != nullptr) {
            const FanReading& fan = thermal.fans[i];
            // The columns are set from the right edge. At a width of 300 the speed starts at 238,
            // the bar at 238 - 8 - 68 = 162, and the name has the first 154.
            const QRectF rpm(width - fanRpmWidth, y, fanRpmWidth, rowHeight);
            CardCanvas::drawText(*painter, rpm, Qt::AlignRight | Qt::AlignVCenter, rpmFont,
                KestroTheme::textPrimary(), MetricFormatter::fanRPM(fan.currentRPM));
            const QRectF bar(rpm.left() - fanRowGap - fanBarWidth, y + (rowHeight - fanBarHeight) / 2,
                fanBarWidth, fanBarHeight);
            SegmentedBarView::paint(*painter, bar,
                {BarSegment(QStringLiteral("fan"), fanBarFraction(fan.currentRPM, fan.maxRPM),
                    ThemeColor::tone(fanTone, ThemeColor::ToneRole::fg))});
            // On a very narrow card the name's width stops at 0 instead of turning negative.
            CardCanvas::drawText(*painter, {0, y, std::max(0.0, bar.left() - fanRowGap), rowHeight},
                Qt::AlignLeft | Qt::AlignVCenter, nameFont, KestroTheme::textSecondary(), fan.name);
        }
        y += rowHeight;
    }
    return y;
}
