/*
 * Shows the processor readings of the store: updateHeader grades the load and fills the pills, and
 * drawContent stacks the history chart, the usage split, a title row and one bar row per core
 * tier. A running y holds the height used so far and is advanced outside the painter checks, so
 * that measuring and painting give the same height. The title row registers click areas that lead
 * to toggleCoreDetails, which flips the flag drawContent reads and has the canvas animate to the
 * new height.
 */
#include "views/dashboard/CPUCardView.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/NumberText.h"
#include "views/theme/AreaSparklineView.h"
#include "views/theme/CoreBarRowView.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"

#include <QPainter>

#include <array>

namespace {

// Separates the sections and precedes the first tier row; the tier rows after it are set apart by
// tierSpacing.
constexpr qreal contentSpacing = 8;
constexpr qreal tierSpacing = 6;

QColor toneFg(PastelTone tone)
{
    return KestroTheme::colors(tone).fg;
}

} // namespace

CPUCardView::CPUCardView(MetricsStore& store, AppSettings& settings, QWidget* parent)
    : MetricCardView(store, settings, DashboardCardKind::cpu, QStringLiteral("CPU 处理器"),
        QStringLiteral("cpu.fill"), PastelTone::blue, parent)
    , m_gradePill(addPill(PastelTone::blue, std::nullopt, 10.5, QFont::Medium))
    , m_valuePill(addPill(PastelTone::blue, std::nullopt, 11.5, QFont::DemiBold))
{
    finishSetup();
}

void CPUCardView::toggleCoreDetails()
{
    // Flipped before the canvas is told, because detailToggled measures the content anew and has
    // to find the new state.
    m_showCoreDetails = !m_showCoreDetails;
    if (canvas() != nullptr)
        canvas()->detailToggled(160);
}

std::optional<QString> CPUCardView::gradePillText(MetricSeverity severity)
{
    // There is no default case, so that a compiler can warn when a severity is added and not
    // handled here.
    switch (severity) {
    case MetricSeverity::critical:
        return QStringLiteral("高负载");
    case MetricSeverity::warning:
        return QStringLiteral("偏高");
    case MetricSeverity::normal:
        break;
    }
    return std::nullopt;
}

QString CPUCardView::percentText(double percent)
{
    return NumberText::fixed(percent, 1) + u'%';
}

QString CPUCardView::coreDetailTitle(int64_t totalCores)
{
    return QStringLiteral("核心实时分布 (") + NumberText::integer(totalCores) + QStringLiteral(" 核)");
}

QString CPUCardView::loadText(double oneMinute, double fiveMinutes, double fifteenMinutes)
{
    return QStringLiteral("负载 ") + NumberText::fixed(oneMinute, 2) + QStringLiteral(" / ")
        + NumberText::fixed(fiveMinutes, 2) + QStringLiteral(" / ") + NumberText::fixed(fifteenMinutes, 2);
}

void CPUCardView::updateHeader()
{
    // The store does the grading, so no thresholds are kept here. The one tone derived from it
    // colours the card and both pills.
    const MetricSeverity severity = m_store.cpuSeverity();
    const PastelTone tone = PastelTone::forSeverity(severity, PastelTone::blue);
    setTone(tone);
    showPill(m_gradePill, gradePillText(severity), tone);
    showPill(m_valuePill, percentText(m_store.cpu().totalUsage), tone);
}

qreal CPUCardView::drawContent(QPainter* painter, qreal width, std::vector<CardCanvas::Target>* targets)
{
    const CPUMetrics& cpu = m_store.cpu();
    qreal y = 0;

    const qreal chart = chartHeight(m_settings.compactDashboard());
    // Blue and orange return as the dots of the user and system shares below; a change of colour
    // here has to be made there too.
    if (painter != nullptr)
        AreaSparklineView::paint(*painter, {0, y, width, chart}, m_store.cpuHistory(),
            &m_store.cpuSystemHistory(), 100.0, toneFg(PastelTone::blue), toneFg(PastelTone::orange));
    y += chart + contentSpacing;

    const qreal statHeight = CardCanvas::statItemHeight();
    const std::array<std::pair<QString, QString>, 3> split {{
        {QStringLiteral("用户"), percentText(cpu.userUsage)},
        {QStringLiteral("系统"), percentText(cpu.systemUsage)},
        {QStringLiteral("空闲"), percentText(cpu.idleUsage)},
    }};
    // The widths are needed for painting only: the row has a fixed height, so measuring skips the
    // shaping of its texts.
    if (painter != nullptr) {
        const std::array<QColor, 3> dots {
            toneFg(PastelTone::blue), toneFg(PastelTone::orange), KestroTheme::textMuted()};
        std::vector<qreal> widths;
        for (const auto& [label, value] : split)
            widths.push_back(CardCanvas::statItemWidth(label, value));
        const std::vector<QRectF> cells = CardCanvas::spreadRow(widths, {0, y, width, statHeight});
        for (std::size_t i = 0; i < split.size(); ++i)
            CardCanvas::drawStatItem(*painter, cells[i], split[i].first, split[i].second, dots[i]);
    }
    y += statHeight;

    // With no tiers the title row and the load averages are left out as well, and no spacing
    // trails the split.
    if (cpu.coreTiers.empty())
        return y;

    y += contentSpacing;
    const QFont titleFont = KestroTheme::roundedFont(10.5, QFont::Medium);
    const QFont loadFont = KestroTheme::roundedDigits(10, QFont::Normal);
    const qreal buttonHeight = std::max(CardCanvas::lineHeight(titleFont), CardCanvas::lineHeight(loadFont));
    if (painter != nullptr) {
        const QRectF row(0, y, width, buttonHeight);
        const QString load = loadText(cpu.loadAverage1m, cpu.loadAverage5m, cpu.loadAverage15m);
        // The load text takes its room first and the title gets what is left, less a gap of 8: at
        // width 300 with a load text of 120, the title has 172 and is elided beyond that.
        const qreal loadWidth = std::min(CardCanvas::textWidth(loadFont, load), width);
        CardCanvas::drawText(
            *painter, row, Qt::AlignRight | Qt::AlignVCenter, loadFont, KestroTheme::textMuted(), load);
        const QString title = coreDetailTitle(m_store.hardwareProfile().totalCores);
        const QRectF titleBox = row.adjusted(0, 0, -(loadWidth + 8), 0);
        CardCanvas::drawText(*painter, titleBox, Qt::AlignLeft | Qt::AlignVCenter, titleFont,
            KestroTheme::textSecondary(), title);
        // Only the two texts take the click; the gap between them does not.
        if (targets != nullptr) {
            const auto toggle = [this] { toggleCoreDetails(); };
            // The area follows the drawn title: its natural width, or the box's width where the
            // title is cut.
            targets->push_back(
                {{0, y, std::min(CardCanvas::textWidth(titleFont, title), titleBox.width()), buttonHeight},
                    toggle});
            targets->push_back({{width - loadWidth, y, loadWidth, buttonHeight}, toggle});
        }
    }
    y += buttonHeight;

    // Folded, only the bars go. The title row stays, since it holds the areas that open them
    // again.
    if (!m_showCoreDetails)
        return y;
    const qreal rowHeight = CoreBarRowView::rowHeight();
    bool first = true;
    for (const CoreTierUsage& tier : cpu.coreTiers) {
        // Two tiers thus add 8 + row + 6 + row, with nothing after the last.
        y += first ? contentSpacing : tierSpacing;
        first = false;
        if (painter != nullptr) {
            // The tier with id 0 is told apart by its blue; the others share green.
            const ThemeColor accent = ThemeColor::tone(
                tier.id == 0 ? PastelTone::blue : PastelTone::green, ThemeColor::ToneRole::fg);
            CoreBarRowView::paint(*painter, {0, y, width, rowHeight}, tier, accent);
        }
        y += rowHeight;
    }
    return y;
}
