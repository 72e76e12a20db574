#pragma once

#include "models/TemperatureUnit.h"
#include "views/dashboard/MetricCardView.h"

struct BatteryMetrics;

// The battery card: the power flow and the charge in the header; the power state with the
// adapter's rating, and the capacity, cycles, temperature and time left where known.
class BatteryCardView : public MetricCardView {
    Q_OBJECT

public:
    BatteryCardView(MetricsStore& store, AppSettings& settings, QWidget* parent = nullptr);

    // Green while plugged in or from 18 % charge, else red.
    static PastelTone cardTone(const BatteryMetrics& battery);
    static QString cardIcon(const BatteryMetrics& battery);
    // "+23.1W" (green) or "-8.4W" (orange), when the power is known.
    static std::optional<QString> powerPillText(const BatteryMetrics& battery);
    // "正在充电", "已接通电源（保持满电）" or "使用电池供电".
    static QString statusText(const BatteryMetrics& battery);
    // "2h 15m".
    static QString durationText(int64_t minutes);
    // The grid's items in order, each only when its value is known: label, value and dot tone.
    struct GridItem {
        QString label;
        QString value;
        PastelTone dot;
    };
    static std::vector<GridItem> gridItems(const BatteryMetrics& battery, TemperatureUnit unit);

protected:
    void updateHeader() override;
    qreal drawContent(QPainter* painter, qreal width, std::vector<CardCanvas::Target>* targets) override;

private:
    PastelPill* m_powerPill;
    PastelPill* m_chargePill;
};
