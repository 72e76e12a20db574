/*
 * Puts disk figures into the card frame: a header pill and tint taken from the root volume, then
 * rows for the first volumes, then the read and write rates. updateHeader and drawContent read the
 * store's disk metrics anew on every run, so the card holds no copy that could grow stale.
 * drawContent walks one layout with or without a painter and returns the height it took, so
 * whatever changes a height must stay outside its painter checks.
 */
#include "views/dashboard/DiskCardView.h"

#include "engine/MetricsStore.h"
#include "models/MetricFormatter.h"
#include "models/NumberText.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"
#include "views/theme/SegmentedBarView.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr qreal contentSpacing = 7;
constexpr qreal blockSpacing = 4;
constexpr qreal barHeight = 7.5;

} // namespace

DiskCardView::DiskCardView(MetricsStore& store, AppSettings& settings, QWidget* parent)
    : MetricCardView(store, settings, DashboardCardKind::disk, QStringLiteral("磁盘存储与 I/O"),
        QStringLiteral("internaldrive.fill"), PastelTone::blue, parent)
    , m_freePill(addPill(PastelTone::blue, std::nullopt, 11, QFont::DemiBold))
{
    finishSetup();
}

PastelTone DiskCardView::cardTone(const DiskMetrics& disk)
{
    const auto root = disk.rootVolume();
    if (!root)
        return PastelTone::blue;
    const double used = root->usedPercent();
    if (used >= 92)
        return PastelTone::red;
    if (used >= 85)
        return PastelTone::orange;
    return PastelTone::blue;
}

// These limits lie below those of cardTone, so a root volume at 91 % has a red bar in a card that
// is still orange.
PastelTone DiskCardView::volumeTone(double usedPercent)
{
    if (usedPercent >= 90)
        return PastelTone::red;
    if (usedPercent >= 80)
        return PastelTone::orange;
    return PastelTone::blue;
}

std::optional<QString> DiskCardView::freePillText(const DiskMetrics& disk)
{
    const auto root = disk.rootVolume();
    if (!root)
        return std::nullopt;
    return QStringLiteral("可用 ") + MetricFormatter::diskBytes(root->availableBytes, true);
}

// The percentage is rounded for the text alone, while volumeTone gets the exact value: 89.6 %
// reads "90%" but its bar is orange, not red.
QString DiskCardView::volumeUsageText(const DiskVolumeInfo& volume)
{
    return MetricFormatter::diskBytes(volume.usedBytes(), false) + QStringLiteral(" / ")
        + MetricFormatter::diskBytes(volume.totalBytes, false) + QStringLiteral(" (")
        + NumberText::fixed(volume.usedPercent(), 0) + QStringLiteral("%)");
}

void DiskCardView::updateHeader()
{
    // One tone serves both the card's tint and the pill, so the two cannot disagree.
    const PastelTone tone = cardTone(m_store.disk());
    setTone(tone);
    showPill(m_freePill, freePillText(m_store.disk()), tone);
}

qreal DiskCardView::drawContent(QPainter* painter, qreal width, std::vector<CardCanvas::Target>* /*targets*/)
{
    const DiskMetrics& disk = m_store.disk();
    const QFont nameFont = KestroTheme::roundedFont(11, QFont::Medium);
    const QFont usageFont = KestroTheme::roundedDigits(10, QFont::Normal);
    const qreal rowHeight = std::max(CardCanvas::lineHeight(nameFont), CardCanvas::lineHeight(usageFont));
    qreal y = 0;
    // With fewer volumes than the limit only those present are listed; with none the loop is
    // skipped and the rates start at the top.
    const std::size_t count = std::min(disk.volumes.size(), listedVolumes);
    for (std::size_t i = 0; i < count; ++i) {
        const DiskVolumeInfo& volume = disk.volumes[i];
        if (painter != nullptr) {
            const QRectF row(0, y, width, rowHeight);
            const QString usage = volumeUsageText(volume);
            // The usage text is measured first because the name gets only what it leaves, less a
            // gap of 8: in a width of 300, a usage text of 120 leaves 172 for the name.
            const qreal usageWidth = std::min(CardCanvas::textWidth(usageFont, usage), width);
            CardCanvas::drawText(*painter, row, Qt::AlignRight | Qt::AlignVCenter, usageFont,
                KestroTheme::textSecondary(), usage);
            CardCanvas::drawText(*painter, row.adjusted(0, 0, -(usageWidth + 8), 0),
                Qt::AlignLeft | Qt::AlignVCenter, nameFont, KestroTheme::textPrimary(), volume.name);
            SegmentedBarView::paint(*painter, {0, y + rowHeight + blockSpacing, width, barHeight},
                {BarSegment(volume.id, volume.usedPercent() / 100.0,
                    ThemeColor::tone(volumeTone(volume.usedPercent()), ThemeColor::ToneRole::fg))});
        }
        // This stands outside the painter check so that a run without a painter counts the row
        // too. Each row adds its text height plus 4, 7.5 and 7; the last 7 also parts the final
        // bar from the rates.
        y += rowHeight + blockSpacing + barHeight + contentSpacing;
    }

    const qreal statHeight = CardCanvas::statItemHeight();
    if (painter != nullptr) {
        const QString read = MetricFormatter::speed(disk.readBytesPerSec, false, false);
        const QString write = MetricFormatter::speed(disk.writeBytesPerSec, false, false);
        // The cells come back in the order of the widths passed in, read first and write second,
        // and are used by index below.
        const auto cells
            = CardCanvas::spreadRow({CardCanvas::statItemWidth(QStringLiteral("实时读取"), read),
                                        CardCanvas::statItemWidth(QStringLiteral("实时写入"), write)},
                {0, y, width, statHeight});
        CardCanvas::drawStatItem(
            *painter, cells[0], QStringLiteral("实时读取"), read, KestroTheme::colors(PastelTone::blue).fg);
        CardCanvas::drawStatItem(
            *painter, cells[1], QStringLiteral("实时写入"), write, KestroTheme::colors(PastelTone::green).fg);
    }
    return y + statHeight;
}
