/*
 * Draws the GPU card from the store's current metrics: a utilisation pill in the header, then a
 * history chart, a model row and a pair of shares. The chart and the shares drop out when their
 * data is missing, and the returned height shrinks with them. drawContent uses the same steps with
 * a null painter to give the height alone, so the conditions that move y stand outside the painter
 * checks.
 */
#include "views/dashboard/GPUCardView.h"

#include "engine/MetricsStore.h"
#include "models/MetricFormatter.h"
#include "models/NumberText.h"
#include "views/theme/AreaSparklineView.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"

#include <QPainter>

namespace {

constexpr qreal contentSpacing = 7;
constexpr qreal chartHeight = 32;

// Takes a value on a scale of 0 to 100, not a fraction: 42.4 becomes "42%".
QString percent(double value)
{
    return NumberText::fixed(value, 0) + u'%';
}

} // namespace

GPUCardView::GPUCardView(MetricsStore& store, AppSettings& settings, QWidget* parent)
    : MetricCardView(store, settings, DashboardCardKind::gpu, QStringLiteral("GPU 图形处理器"),
        QStringLiteral("display"), PastelTone::purple, parent)
    , m_utilizationPill(addPill(PastelTone::purple, std::nullopt, 11.5, QFont::DemiBold))
{
    finishSetup();
}

// A utilisation of zero is a real reading and shows "0%"; only a missing value gives the dashes.
QString GPUCardView::utilizationPillText(const GPUMetrics& gpu)
{
    return gpu.deviceUtilization ? percent(*gpu.deviceUtilization) : QStringLiteral("--");
}

// Here zero counts as no reading, so the pill goes away instead of showing an empty amount.
std::optional<QString> GPUCardView::memoryPillText(const GPUMetrics& gpu)
{
    if (!gpu.inUseMemoryBytes || *gpu.inUseMemoryBytes == 0)
        return std::nullopt;
    return QStringLiteral("显存 ") + MetricFormatter::bytes(*gpu.inUseMemoryBytes);
}

void GPUCardView::updateHeader()
{
    showPill(m_utilizationPill, utilizationPillText(m_store.gpu()), PastelTone::purple);
}

qreal GPUCardView::drawContent(QPainter* painter, qreal width, std::vector<CardCanvas::Target>* /*targets*/)
{
    const GPUMetrics& gpu = m_store.gpu();
    const QColor purple = KestroTheme::colors(PastelTone::purple).fg;
    qreal y = 0;
    // An empty history takes no room at all: the model row moves up by the 32 of the chart and the
    // 7 below it.
    if (!m_store.gpuHistory().empty()) {
        if (painter != nullptr)
            AreaSparklineView::paint(*painter, {0, y, width, chartHeight}, m_store.gpuHistory(), nullptr,
                100.0, purple, KestroTheme::colors(PastelTone::orange).fg);
        y += chartHeight + contentSpacing;
    }

    const QFont modelFont = KestroTheme::roundedFont(11, QFont::Medium);
    const auto memory = memoryPillText(gpu);
    // Without a memory text the pill counts as height 0, and the row falls back to the height of
    // the model name.
    const qreal pillHeight
        = memory ? PastelPill::sizeFor(*memory, std::nullopt, 10, QFont::Medium).height() : 0;
    const qreal modelHeight = std::max(CardCanvas::lineHeight(modelFont), pillHeight);
    if (painter != nullptr) {
        const QRectF row(0, y, width, modelHeight);
        // The pill is drawn first because its left edge limits the model name: an edge at 240
        // leaves the name 232, which keeps a gap of 8.
        const qreal right = memory
            ? CardCanvas::drawPillAtRight(painter, row, *memory, PastelTone::purple, 10, QFont::Medium) - 8
            : width;
        CardCanvas::drawText(*painter, {0, y, right, modelHeight}, Qt::AlignLeft | Qt::AlignVCenter,
            modelFont, KestroTheme::textSecondary(), gpu.modelName);
    }
    y += modelHeight;

    // Both shares are needed, since the row is laid out as a pair. The spacing is added only after
    // this test, so a card without the row does not end in an empty gap.
    if (!gpu.rendererUtilization || !gpu.tilerUtilization)
        return y;
    y += contentSpacing;
    const qreal statHeight = CardCanvas::statItemHeight();
    if (painter != nullptr) {
        const QString renderer = percent(*gpu.rendererUtilization);
        const QString tiler = percent(*gpu.tilerUtilization);
        const auto cells
            = CardCanvas::spreadRow({CardCanvas::statItemWidth(QStringLiteral("渲染器"), renderer),
                                        CardCanvas::statItemWidth(QStringLiteral("分块器"), tiler)},
                {0, y, width, statHeight});
        CardCanvas::drawStatItem(*painter, cells[0], QStringLiteral("渲染器"), renderer, purple);
        CardCanvas::drawStatItem(
            *painter, cells[1], QStringLiteral("分块器"), tiler, KestroTheme::colors(PastelTone::red).fg);
    }
    return y + statHeight;
}
