#pragma once

#include "views/dashboard/MetricCardView.h"

struct GPUMetrics;

// The GPU card: the utilisation in the header; its history, the model with the memory in use,
// and the renderer and tiler shares where the driver gives both.
class GPUCardView : public MetricCardView {
    Q_OBJECT

public:
    GPUCardView(MetricsStore& store, AppSettings& settings, QWidget* parent = nullptr);

    // "%.0f%%" of the utilisation, or "--" without one.
    static QString utilizationPillText(const GPUMetrics& gpu);
    // "显存 1.5 GB" when some memory is in use.
    static std::optional<QString> memoryPillText(const GPUMetrics& gpu);

protected:
    void updateHeader() override;
    qreal drawContent(QPainter* painter, qreal width, std::vector<CardCanvas::Target>* targets) override;

private:
    PastelPill* m_utilizationPill;
};
