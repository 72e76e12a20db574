#pragma once

#include "models/MetricSeverity.h"
#include "models/SensorCategory.h"
#include "models/TemperatureSensor.h"
#include "models/ThermalHealthState.h"
#include "views/dashboard/MetricCardView.h"

#include <utility>
#include <vector>

struct FanReading;
struct ThermalMetrics;

// The thermal card: the thermal status, the fastest fan and the primary temperature in the
// header; the temperature history, one tile per sensor group, the individual sensors on request
// and the fans with their speed history and one bar each.
class ThermalCardView : public MetricCardView {
    Q_OBJECT

public:
    ThermalCardView(MetricsStore& store, AppSettings& settings, QWidget* parent = nullptr);

    bool showAllSensors() const { return m_showAllSensors; }
    void toggleAllSensors();

    using GroupEntry = std::pair<SensorCategory, double>;

    // The raised thermal state's own label, else the grade's: "偏热", "过热" or "正常".
    static QString thermalStatusLabel(ThermalHealthState state, MetricSeverity severity);
    // Red from 88 °C, orange from 72 °C, else green; compared in Celsius whatever the unit shown.
    static PastelTone temperatureTone(double celsius);
    // One entry per category present, in category order: the processor group by the primary
    // temperature rule (its hottest reading when the rule gives none), every other group by its
    // hottest reading.
    static std::vector<GroupEntry> summarizedCategories(const std::vector<TemperatureSensor>& sensors);
    // The share of a fan's bar: at least 6 % while it turns, at most the whole bar.
    static double fanBarFraction(double currentRPM, double maxRPM);
    // The fan chart's top: the larger of 1000 and the fastest fan's maximum (6000 without fans).
    static double fanChartMaximum(const ThermalMetrics& thermal);
    // "查看全部 20 个硬件传感器" or "收起详细传感器".
    static QString sensorToggleText(bool showingAll, std::size_t sensorCount);
    // "52% · 0–4900 RPM".
    static QString fanSummary(const FanReading& fan);

    static constexpr std::size_t listedSensors = 16;

protected:
    void updateHeader() override;
    qreal drawContent(QPainter* painter, qreal width, std::vector<CardCanvas::Target>* targets) override;

private:
    qreal drawSensors(QPainter* painter, qreal y, qreal width, std::vector<CardCanvas::Target>* targets);
    qreal drawFans(QPainter* painter, qreal y, qreal width);

    PastelPill* m_statusPill;
    PastelPill* m_fanPill;
    PastelPill* m_temperaturePill;
    bool m_showAllSensors = false;
};
