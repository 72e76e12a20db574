/*
 * Shows network readings from the metrics store in two places: header pills for the current rates,
 * and a body with a chart above one row of text. updateHeader and drawContent each read the store
 * afresh, so the card keeps no copy of the readings. Green stands for download and purple for
 * upload in both the pills and the chart, so a colour changed in one has to change in the other.
 */
#include "views/dashboard/NetworkCardView.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/MetricFormatter.h"
#include "views/theme/AreaSparklineView.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"

#include <QPainter>

namespace {

constexpr qreal contentSpacing = 7;
constexpr qreal chartHeight = 32;

} // namespace

NetworkCardView::NetworkCardView(MetricsStore& store, AppSettings& settings, QWidget* parent)
    : MetricCardView(store, settings, DashboardCardKind::network, QStringLiteral("网络 Network"),
        QStringLiteral("paperplane.fill"), PastelTone::blue, parent)
    , m_downloadPill(addPill(PastelTone::green, std::nullopt, 11, QFont::DemiBold))
    , m_uploadPill(addPill(PastelTone::purple, std::nullopt, 11, QFont::DemiBold))
{
    finishSetup();
}

QString NetworkCardView::downloadPillText(double bytesPerSecond, bool useBits)
{
    return QStringLiteral("↓ ") + MetricFormatter::speed(bytesPerSecond, useBits, true);
}

QString NetworkCardView::uploadPillText(double bytesPerSecond, bool useBits)
{
    return QStringLiteral("↑ ") + MetricFormatter::speed(bytesPerSecond, useBits, true);
}

void NetworkCardView::updateHeader()
{
    const NetworkMetrics& network = m_store.network();
    const bool bits = m_settings.networkSpeedInBits();
    showPill(m_downloadPill, downloadPillText(network.downloadBytesPerSec, bits), PastelTone::green);
    showPill(m_uploadPill, uploadPillText(network.uploadBytesPerSec, bits), PastelTone::purple);
}

// Measures and draws in one pass: with a null painter nothing is drawn, but the height returned is
// the same, so both uses agree. Content added here must therefore count towards the returned
// height outside the painter checks.
qreal NetworkCardView::drawContent(
    QPainter* painter, qreal width, std::vector<CardCanvas::Target>* /*targets*/)
{
    const NetworkMetrics& network = m_store.network();
    if (painter != nullptr)
        AreaSparklineView::paint(*painter, {0, 0, width, chartHeight}, m_store.netDownHistory(),
            &m_store.netUpHistory(), std::nullopt, KestroTheme::colors(PastelTone::green).fg,
            KestroTheme::colors(PastelTone::purple).fg);
    const qreal y = chartHeight + contentSpacing;
    const QFont addressFont = KestroTheme::roundedDigits(10.5, QFont::Medium);
    const QFont sessionFont = KestroTheme::roundedDigits(10, QFont::Normal);
    // The taller of the two fonts sets the row, so that both texts centre on the same line.
    const qreal rowHeight
        = std::max(CardCanvas::lineHeight(addressFont), CardCanvas::lineHeight(sessionFont));
    if (painter != nullptr) {
        const QRectF row(0, y, width, rowHeight);
        const QString session = QStringLiteral("本次 ↓")
            + MetricFormatter::bytes(network.sessionDownloadedBytes) + QStringLiteral(" / ↑")
            + MetricFormatter::bytes(network.sessionUploadedBytes);
        // With a width of 300 and a session text 120 wide, the address gets 300 - 120 - 8 = 172,
        // which leaves a gap of 8 between them.
        const qreal sessionWidth = std::min(CardCanvas::textWidth(sessionFont, session), width);
        CardCanvas::drawText(
            *painter, row, Qt::AlignRight | Qt::AlignVCenter, sessionFont, KestroTheme::textMuted(), session);
        CardCanvas::drawText(*painter, row.adjusted(0, 0, -(sessionWidth + 8), 0),
            Qt::AlignLeft | Qt::AlignVCenter, addressFont, KestroTheme::textSecondary(),
            network.activeInterface + QStringLiteral(" · ") + network.localIP);
    }
    return y + rowHeight;
}
