/*
 * Turns the store's battery reading into a card. updateHeader sets the tone, the icon and the two
 * pills; drawContent lays out a status row and, below it, a grid of the values that are known. The
 * static functions map a reading to texts and tones without any state, and both methods build on
 * them. drawContent also runs with a null painter to measure, so its height must not depend on
 * whether it paints.
 */
#include "views/dashboard/BatteryCardView.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/MetricFormatter.h"
#include "models/NumberText.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"

#include <QPainter>

namespace {

constexpr qreal contentSpacing = 7;

} // namespace

BatteryCardView::BatteryCardView(MetricsStore& store, AppSettings& settings, QWidget* parent)
    : MetricCardView(store, settings, DashboardCardKind::battery, QStringLiteral("电池与电源"),
        QStringLiteral("battery.100percent"), PastelTone::green, parent)
    , m_powerPill(addPill(PastelTone::green, std::nullopt, 10.5, QFont::Medium))
    , m_chargePill(addPill(PastelTone::green, std::nullopt, 11.5, QFont::DemiBold))
{
    // Both pills exist by now: they are made in the initialiser list, the power pill first because
    // it is declared first.
    finishSetup();
}

PastelTone BatteryCardView::cardTone(const BatteryMetrics& battery)
{
    // The bound is inclusive: unplugged at exactly 18 is still green. Once plugged in, the charge
    // no longer matters.
    return battery.isPluggedIn || battery.chargePercent >= 18 ? PastelTone::green : PastelTone::red;
}

QString BatteryCardView::cardIcon(const BatteryMetrics& battery)
{
    return battery.isCharging ? QStringLiteral("bolt.batteryblock.fill")
                              : QStringLiteral("battery.100percent");
}

std::optional<QString> BatteryCardView::powerPillText(const BatteryMetrics& battery)
{
    if (!battery.powerWatts)
        return std::nullopt;
    const double watts = *battery.powerWatts;
    // Only the plus is added here, as a negative number brings its own minus. Zero counts as
    // gaining and gets a plus too.
    return (watts >= 0 ? QStringLiteral("+") : QString()) + NumberText::fixed(watts, 1) + u'W';
}

QString BatteryCardView::statusText(const BatteryMetrics& battery)
{
    // Charging is tested first because a charging battery is normally plugged in as well and would
    // otherwise get the second text.
    if (battery.isCharging)
        return QStringLiteral("正在充电");
    if (battery.isPluggedIn)
        return QStringLiteral("已接通电源（保持满电）");
    return QStringLiteral("使用电池供电");
}

QString BatteryCardView::durationText(int64_t minutes)
{
    // Hours are not turned into days and minutes are not padded: 1500 minutes give "25h 0m".
    return NumberText::integer(minutes / 60) + QStringLiteral("h ") + NumberText::integer(minutes % 60)
        + QStringLiteral("m");
}

std::vector<BatteryCardView::GridItem> BatteryCardView::gridItems(
    const BatteryMetrics& battery, TemperatureUnit unit)
{
    std::vector<GridItem> items;
    if (battery.healthPercent)
        items.push_back({QStringLiteral("最大容量"), NumberText::fixed(*battery.healthPercent, 0) + u'%',
            *battery.healthPercent >= 80 ? PastelTone::green : PastelTone::orange});
    if (battery.cycleCount)
        items.push_back({QStringLiteral("循环次数"),
            NumberText::integer(*battery.cycleCount) + QStringLiteral(" 次"), PastelTone::blue});
    if (battery.temperatureCelsius)
        items.push_back({QStringLiteral("电池温度"),
            MetricFormatter::temperature(*battery.temperatureCelsius, unit), PastelTone::green});
    // One reading serves both directions: the time until full while charging, the time until empty
    // otherwise.
    if (battery.timeRemainingMinutes)
        items.push_back({battery.isCharging ? QStringLiteral("预计充满") : QStringLiteral("预计续航"),
            durationText(*battery.timeRemainingMinutes), PastelTone::purple});
    return items;
}

void BatteryCardView::updateHeader()
{
    const BatteryMetrics& battery = m_store.battery();
    const PastelTone tone = cardTone(battery);
    setTone(tone);
    setIcon(cardIcon(battery));
    // The same test as in powerPillText, zero included, so that the sign and the colour of the
    // pill agree.
    const bool gaining = battery.powerWatts && *battery.powerWatts >= 0;
    showPill(m_powerPill, powerPillText(battery), gaining ? PastelTone::green : PastelTone::orange);
    showPill(m_chargePill, NumberText::fixed(battery.chargePercent, 0) + u'%', tone);
}

qreal BatteryCardView::drawContent(
    QPainter* painter, qreal width, std::vector<CardCanvas::Target>* /*targets*/)
{
    const BatteryMetrics& battery = m_store.battery();
    const QFont statusFont = KestroTheme::roundedFont(11, QFont::Medium);
    std::optional<QString> adapter;
    if (battery.adapterWatts)
        adapter = QStringLiteral("适配器 ") + NumberText::integer(*battery.adapterWatts) + u'W';
    // The font size and weight must be those given to drawPillAtRight below, or the row is
    // measured for a pill of another height.
    const qreal pillHeight
        = adapter ? PastelPill::sizeFor(*adapter, std::nullopt, 10, QFont::Medium).height() : 0;
    const qreal rowHeight = std::max(CardCanvas::lineHeight(statusFont), pillHeight);
    if (painter != nullptr) {
        const QRectF row(0, 0, width, rowHeight);
        // The status text ends 8 before the pill: at width 300 with a pill 60 wide, the pill
        // starts at 240 and the text has 232.
        const qreal right = adapter
            ? CardCanvas::drawPillAtRight(painter, row, *adapter, PastelTone::blue, 10, QFont::Medium) - 8
            : width;
        CardCanvas::drawText(*painter, {0, 0, right, rowHeight}, Qt::AlignLeft | Qt::AlignVCenter, statusFont,
            KestroTheme::textSecondary(), statusText(battery));
    }
    const std::vector<GridItem> grid = gridItems(battery, m_settings.temperatureUnit());
    // Without a grid the spacing is left out too, so the card ends right under the status row.
    if (grid.empty())
        return rowHeight;
    // The two lists run in parallel: drawStatGrid takes the dot at an item's own index, so each
    // item needs one.
    std::vector<std::pair<QString, QString>> items;
    std::vector<ThemeColor> dots;
    for (const GridItem& item : grid) {
        items.emplace_back(item.label, item.value);
        dots.push_back(ThemeColor::tone(item.dot, ThemeColor::ToneRole::fg));
    }
    const qreal top = rowHeight + contentSpacing;
    // drawStatGrid gives the height of the grid alone, not its bottom edge, hence the added top.
    return top + CardCanvas::drawStatGrid(painter, top, width, items, dots);
}
