/*
 * Draws the memory card: two header pills, a row with the used and total sizes and the swap pill,
 * a bar of four parts, and the same parts again as a one-line legend or a grid. The bar, legend
 * and grid pair the table of parts with the byte counts by index, so the two must keep one order.
 * drawContent moves y down the same way with or without a painter and returns the height, so both
 * kinds of run must take the same branches.
 */
#include "views/dashboard/MemoryCardView.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/MetricFormatter.h"
#include "models/NumberText.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"
#include "views/theme/RoundedPlate.h"
#include "views/theme/SegmentedBarView.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace {

constexpr qreal contentSpacing = 8;
constexpr qreal barHeight = 8.5;
constexpr uint64_t gibibyte = 1ULL << 30;

// The texts are UTF-16 literals so that the table can be constexpr; each becomes a QString where
// it is used.
struct Part {
    const char16_t* id;
    PastelTone tone;
    const char16_t* legendLabel;
    const char16_t* gridLabel;
};

constexpr std::array<Part, 4> parts {{
    {u"app", PastelTone::purple, u"应用", u"应用内存"},
    {u"wired", PastelTone::orange, u"联动", u"联动内存"},
    {u"comp", PastelTone::red, u"压缩", u"已压缩"},
    {u"cache", PastelTone::green, u"缓存", u"文件缓存"},
}};

// Entry i belongs to parts[i]: index 2 is the compressed memory in both. Reordering only one of
// them would put wrong labels and colours on the amounts without any compile error.
std::array<uint64_t, 4> partBytes(const MemoryMetrics& memory)
{
    return {memory.appBytes, memory.wiredBytes, memory.compressedBytes, memory.cachedBytes};
}

// A legend entry: a dot, then "label value" in one text.
constexpr qreal legendDot = 5.5;
constexpr qreal legendSpacing = 3.5;

QFont legendFont()
{
    return KestroTheme::roundedDigits(10, QFont::Normal);
}

} // namespace

MemoryCardView::MemoryCardView(MetricsStore& store, AppSettings& settings, QWidget* parent)
    : MetricCardView(store, settings, DashboardCardKind::memory, QStringLiteral("内存 Memory"),
        QStringLiteral("memorychip.fill"), PastelTone::purple, parent)
    , m_pressurePill(addPill(PastelTone::purple, std::nullopt, 10.5, QFont::Medium))
    , m_usedPill(addPill(PastelTone::purple, std::nullopt, 11.5, QFont::DemiBold))
{
    finishSetup();
}

// Counts in binary units, with one decimal from 1 GiB up and whole mebibytes below: 1610612736
// bytes give "1.5G", 536870912 give "512M" and zero gives "0M". Just under 1 GiB the rounding can
// give "1024M".
QString MemoryCardView::shortGB(uint64_t bytes)
{
    const double g = static_cast<double>(bytes) / static_cast<double>(gibibyte);
    if (g >= 1)
        return NumberText::fixed(g, 1) + u'G';
    return NumberText::fixed(static_cast<double>(bytes) / 1048576.0, 0) + u'M';
}

QString MemoryCardView::swapPillText(uint64_t swapUsedBytes)
{
    if (swapUsedBytes > 0)
        return QStringLiteral("Swap ") + MetricFormatter::bytes(swapUsedBytes);
    return QStringLiteral("无 Swap");
}

PastelTone MemoryCardView::swapPillTone(uint64_t swapUsedBytes)
{
    if (swapUsedBytes == 0)
        return PastelTone::green;
    // Exactly 4 GiB is still blue; orange starts above it.
    return swapUsedBytes > 4 * gibibyte ? PastelTone::orange : PastelTone::blue;
}

QString MemoryCardView::pressurePillText(const MemoryMetrics& memory)
{
    return QStringLiteral("压力 ") + label(memory.pressureLevel);
}

QString MemoryCardView::usedPillText(const MemoryMetrics& memory)
{
    return NumberText::fixed(memory.usedPercent(), 0) + u'%';
}

std::array<double, 4> MemoryCardView::compositionFractions(const MemoryMetrics& memory)
{
    // A total of zero is raised to 1, so the division below is defined; with all parts zero as
    // well, the shares are simply 0.
    const double total = static_cast<double>(std::max<uint64_t>(memory.totalBytes, 1));
    std::array<double, 4> fractions {};
    const auto bytes = partBytes(memory);
    // Each share is limited to 1 on its own, not their sum. 4 GiB of 16 GiB give 0.25.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        fractions[i] = std::min(static_cast<double>(bytes[i]) / total, 1.0);
    return fractions;
}

void MemoryCardView::updateHeader()
{
    const MemoryMetrics& memory = m_store.memory();
    // The tone follows the severity the store works out, while the pill's text names the pressure
    // level. The card and both pills share this tone.
    const PastelTone tone = PastelTone::forSeverity(m_store.memorySeverity(), PastelTone::purple);
    setTone(tone);
    showPill(m_pressurePill, pressurePillText(memory), tone);
    showPill(m_usedPill, usedPillText(memory), tone);
}

qreal MemoryCardView::drawContent(
    QPainter* painter, qreal width, std::vector<CardCanvas::Target>* /*targets*/)
{
    const MemoryMetrics& memory = m_store.memory();
    qreal y = 0;

    // Used and total sizes, the swap pill at the right.
    const QFont usedFont = KestroTheme::roundedDigits(12, QFont::DemiBold);
    const QFont totalFont = KestroTheme::roundedDigits(11.5, QFont::Normal);
    const QString swap = swapPillText(memory.swapUsedBytes);
    const QSizeF pill = PastelPill::sizeFor(swap, std::nullopt, 10.5, QFont::Medium);
    // The tallest of the pill and the two texts sets the row, so nothing is cut off and all three
    // centre on one line.
    const qreal sizeRow
        = std::max({pill.height(), CardCanvas::lineHeight(usedFont), CardCanvas::lineHeight(totalFont)});
    if (painter != nullptr) {
        const QRectF row(0, y, width, sizeRow);
        // The pill is drawn first because its left edge limits both texts.
        const qreal pillLeft = CardCanvas::drawPillAtRight(
            painter, row, swap, swapPillTone(memory.swapUsedBytes), 10.5, QFont::Medium);
        const QString used = MetricFormatter::bytes(memory.usedBytes);
        // With the pill's edge at 250 and a used text 60 wide, the total starts at 63 and gets
        // 179, ending at 242, 8 short of the pill. A longer used text is held to that same limit.
        const qreal usedWidth = std::min(CardCanvas::textWidth(usedFont, used), pillLeft - 8);
        CardCanvas::drawText(*painter, {0, y, usedWidth, sizeRow}, Qt::AlignLeft | Qt::AlignVCenter, usedFont,
            KestroTheme::textPrimary(), used);
        CardCanvas::drawText(*painter, {usedWidth + 3, y, pillLeft - 8 - usedWidth - 3, sizeRow},
            Qt::AlignLeft | Qt::AlignVCenter, totalFont, KestroTheme::textSecondary(),
            QStringLiteral("/ ") + MetricFormatter::bytes(memory.totalBytes));
    }
    y += sizeRow + contentSpacing;

    // Composition bar.
    const auto fractions = compositionFractions(memory);
    if (painter != nullptr) {
        std::vector<BarSegment> segments;
        // Parts with a share of zero are passed on too, so the segments keep the order of the
        // table.
        for (std::size_t i = 0; i < parts.size(); ++i)
            segments.emplace_back(QString::fromUtf16(parts[i].id), fractions[i],
                ThemeColor::tone(parts[i].tone, ThemeColor::ToneRole::fg));
        SegmentedBarView::paint(*painter, {0, y, width, barHeight}, segments);
    }
    y += barHeight + contentSpacing;

    const auto bytes = partBytes(memory);
    // The setting is read on every run, so the height returned always belongs to the layout chosen
    // at that moment; the legend returns early and the grid below is the other case.
    if (m_settings.compactDashboard()) {
        const QFont font = legendFont();
        const qreal height = std::max(legendDot, CardCanvas::lineHeight(font));
        if (painter != nullptr) {
            std::vector<QString> texts;
            std::vector<qreal> widths;
            for (std::size_t i = 0; i < parts.size(); ++i) {
                texts.push_back(QString::fromUtf16(parts[i].legendLabel) + u' ' + shortGB(bytes[i]));
                // A cell's width covers dot, gap and text, measured in the font it is drawn with:
                // a text of 40 needs 5.5 + 3.5 + 40 = 49.
                widths.push_back(legendDot + legendSpacing + CardCanvas::textWidth(font, texts.back()));
            }
            const std::vector<QRectF> cells = CardCanvas::spreadRow(widths, {0, y, width, height});
            for (std::size_t i = 0; i < parts.size(); ++i) {
                const QRectF& cell = cells[i];
                // A square plate with a corner radius of half its side comes out as a circle,
                // centred on the height of the cell.
                RoundedPlate::fill(*painter,
                    QRectF(cell.left(), cell.center().y() - legendDot / 2, legendDot, legendDot),
                    legendDot / 2, KestroTheme::colors(parts[i].tone).fg);
                // The text starts 9 points into the cell, the same dot and gap counted in its
                // width above.
                CardCanvas::drawText(*painter, cell.adjusted(legendDot + legendSpacing, 0, 0, 0),
                    Qt::AlignLeft | Qt::AlignVCenter, font, KestroTheme::textSecondary(), texts[i]);
            }
        }
        return y + height;
    }

    // Built even without a painter, because drawStatGrid is called in both cases and its result is
    // the grid's height. The grid uses its own longer labels and the full byte format in place of
    // shortGB.
    std::vector<std::pair<QString, QString>> items;
    std::vector<ThemeColor> dots;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        items.emplace_back(QString::fromUtf16(parts[i].gridLabel), MetricFormatter::bytes(bytes[i]));
        dots.push_back(ThemeColor::tone(parts[i].tone, ThemeColor::ToneRole::fg));
    }
    return y + CardCanvas::drawStatGrid(painter, y, width, items, dots);
}
