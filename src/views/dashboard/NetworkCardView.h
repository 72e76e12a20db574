#pragma once

#include "views/dashboard/MetricCardView.h"

// The network card: both rates in the header; their histories, the interface with its address
// and the traffic since launch.
class NetworkCardView : public MetricCardView {
    Q_OBJECT

public:
    NetworkCardView(MetricsStore& store, AppSettings& settings, QWidget* parent = nullptr);

    // "↓ 1.2M" and "↑ 340K": compact rates, in bits when `useBits`.
    static QString downloadPillText(double bytesPerSecond, bool useBits);
    static QString uploadPillText(double bytesPerSecond, bool useBits);

protected:
    void updateHeader() override;
    qreal drawContent(QPainter* painter, qreal width, std::vector<CardCanvas::Target>* targets) override;

private:
    PastelPill* m_downloadPill;
    PastelPill* m_uploadPill;
};
