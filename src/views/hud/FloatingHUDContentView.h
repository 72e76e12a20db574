#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "models/MetricSeverity.h"
#include "views/theme/PastelTone.h"

class MetricsStore;

// What the HUD shows: a header with the worst grade, the product and chip names and a close
// button; processor, memory and temperature tiles with their histories; the GPU load, network
// rates and fastest fan below. Redraws on every sample and every settings change, and draws
// itself at the HUD opacity of the settings. Presses outside the close button are left to the
// window, which moves by its background. Main thread only.
class FloatingHUDContentView final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal hudWidth = 296;

    // `store` must outlive the view; `onClose` runs when the close button is clicked.
    FloatingHUDContentView(MetricsStore& store, std::function<void()> onClose, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Where the close button lies, in the view's coordinates.
    QRectF closeButtonRect() const;
    // Where tile `index` (0 to 2) lies.
    static QRectF tileRect(size_t index);
    // The view's height for the fonts in use: the rows' heights, their spacing and the padding.
    static qreal contentHeight();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The tones of the three tiles for the current grades.
    std::array<PastelTone, 3> tileTones() const;
    // Brings the canvas, rim and tile backgrounds up to date for this size, pixel ratio and the
    // colours the theme gives now; true when they were drawn afresh.
    bool updateChrome(const QSize& pixels, qreal ratio, const std::array<PastelTone, 3>& tones);
    // What the header shows besides fixed texts: the worst grade's dot, the chip's name and the
    // close button's press.
    struct HeaderLook {
        MetricSeverity severity = MetricSeverity::normal;
        QString chipName;
        bool closePressed = false;
        bool operator==(const HeaderLook&) const = default;
    };
    HeaderLook headerLook() const;
    // The tiles and the row below them: what a sample changes besides the header.
    static QRectF rowsRect();
    // Draws the rows' contents at full opacity over the chrome.
    void paintContent(QPainter& painter, const std::array<PastelTone, 3>& tones) const;

    MetricsStore& m_store;
    // The rows are drawn here first and then onto the view at the HUD opacity as one layer, so
    // overlapping parts do not show through each other, and text and charts take the fast
    // opaque paths.
    QImage m_layer;
    // What stays between samples: redrawn only when its size or any of its colours changes,
    // which are checked on every paint.
    QImage m_chrome;
    std::vector<QRgba64> m_chromeColors;
    std::function<void()> m_onClose;
    bool m_closePressed = false;
    std::optional<HeaderLook> m_paintedHeader;
};
