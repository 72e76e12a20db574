#pragma once

#include "models/MetricSeverity.h"
#include "views/dashboard/MetricCardView.h"

#include <cstdint>

struct MemoryMetrics;

// The memory card: the pressure level and the used share in the header; the used and total
// sizes with the swap in use, a composition bar of app, wired, compressed and cached memory and
// the same four sizes as a one-line legend (compact) or a two-column grid.
class MemoryCardView : public MetricCardView {
    Q_OBJECT

public:
    MemoryCardView(MetricsStore& store, AppSettings& settings, QWidget* parent = nullptr);

    // The legend's short size: "%.1fG" from 1 GiB, else "%.0fM".
    static QString shortGB(uint64_t bytes);
    // "Swap 1.0 GB" (orange above 4 GiB, else blue) or "无 Swap" (green).
    static QString swapPillText(uint64_t swapUsedBytes);
    static PastelTone swapPillTone(uint64_t swapUsedBytes);
    // "压力 正常".
    static QString pressurePillText(const MemoryMetrics& memory);
    // "%.0f%%" of the used share.
    static QString usedPillText(const MemoryMetrics& memory);
    // The four parts' shares of the total, in bar order (app, wired, compressed, cached).
    static std::array<double, 4> compositionFractions(const MemoryMetrics& memory);

protected:
    void updateHeader() override;
    qreal drawContent(QPainter* painter, qreal width, std::vector<CardCanvas::Target>* targets) override;

private:
    PastelPill* m_pressurePill;
    PastelPill* m_usedPill;
};
