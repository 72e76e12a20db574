#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "menubar/StatusItemImage.h"
#include "views/theme/PastelTone.h"

class MetricsStore;
class PastelPill;

// The menu-bar tab's preview card content: the status items of the current layout drawn by the
// status-item renderer for a dark menu bar, on a picture of a dark bar, and under it the width the
// settings' layout is expected to take with advice on it. Drawn afresh from the store's readings
// and the settings at every paint; repainted on every sample and every settings change. Main
// thread only; `store` must outlive it.
class LiveMenuBarPreview final : public QWidget {
    Q_OBJECT

public:
    explicit LiveMenuBarPreview(MetricsStore& store, QWidget* parent = nullptr);

    // The advice pill for an estimated width of `widthPt` points.
    struct Advice {
        QString text;
        PastelTone tone;
        QString icon;
    };
    static Advice adviceFor(double widthPt);
    // "约 140 pt": the estimate truncated to whole points.
    static QString widthText(double widthPt);

    // The images of the current layout, left to right, as the bar shows them.
    std::vector<StatusItemImage> previewImages() const;
    // Where the preview bar is drawn.
    QRectF barRect() const;

    const PastelPill& widthPill() const { return *m_widthPill; }
    const PastelPill& advicePill() const { return *m_advicePill; }

    // Reads the estimate again into the width row.
    void refresh();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MetricsStore& m_store;
    PastelPill* m_widthPill;
    PastelPill* m_advicePill;
};
