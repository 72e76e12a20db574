#pragma once

#include "models/MetricSeverity.h"

#include "views/dashboard/MetricCardView.h"
#include <cstdint>

// The processor card: the load with its grade in the header; the history of the total load with
// the system share over it, the user, system and idle split, and on request one bar row per core
// tier with the load averages.
class CPUCardView : public MetricCardView {
    Q_OBJECT

public:
    CPUCardView(MetricsStore& store, AppSettings& settings, QWidget* parent = nullptr);

    bool showCoreDetails() const { return m_showCoreDetails; }
    void toggleCoreDetails();

    // "高负载" for a critical grade, "偏高" for a warning, nothing for a normal one.
    static std::optional<QString> gradePillText(MetricSeverity severity);
    // "%.1f%%".
    static QString percentText(double percent);
    // "核心实时分布 (10 核)".
    static QString coreDetailTitle(int64_t totalCores);
    // "负载 1.50 / 1.20 / 0.90".
    static QString loadText(double oneMinute, double fiveMinutes, double fifteenMinutes);
    static qreal chartHeight(bool compactDashboard) { return compactDashboard ? 32 : 40; }

protected:
    void updateHeader() override;
    qreal drawContent(QPainter* painter, qreal width, std::vector<CardCanvas::Target>* targets) override;

private:
    PastelPill* m_gradePill;
    PastelPill* m_valuePill;
    bool m_showCoreDetails = true;
};
