#pragma once

#include "views/dashboard/MetricCardView.h"

struct DiskMetrics;
struct DiskVolumeInfo;

// The disk card: the free space of the root volume in the header, tinted by how full it is; the
// first three volumes with their use, and the read and write rates.
class DiskCardView : public MetricCardView {
    Q_OBJECT

public:
    DiskCardView(MetricsStore& store, AppSettings& settings, QWidget* parent = nullptr);

    // From the root volume: red from 92 % used, orange from 85 %, else (and without one) blue.
    static PastelTone cardTone(const DiskMetrics& disk);
    // A volume's row: red from 90 % used, orange from 80 %, else blue.
    static PastelTone volumeTone(double usedPercent);
    // "可用 73.8G" of the root volume, when there is one.
    static std::optional<QString> freePillText(const DiskMetrics& disk);
    // "196.7 GB / 270.6 GB (73%)".
    static QString volumeUsageText(const DiskVolumeInfo& volume);

    static constexpr std::size_t listedVolumes = 3;

protected:
    void updateHeader() override;
    qreal drawContent(QPainter* painter, qreal width, std::vector<CardCanvas::Target>* targets) override;

private:
    PastelPill* m_freePill;
};
