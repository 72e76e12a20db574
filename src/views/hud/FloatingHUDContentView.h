#pragma once

#include <QRectF>
#include <QWidget>

#include <functional>

class MetricsStore;

// What the HUD shows: a header with the worst grade, the product and chip names and a close
// button; processor, memory and temperature tiles with their histories; the GPU load, network
// rates and fastest fan below. Redraws on every sample and every settings change, and draws
// itself at the HUD opacity of the settings. Presses outside the close button are left to the
// window, which moves by its background. Main thread only.
class FloatingHUDContentView final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal width = 296;

    // `store` must outlive the view; `onClose` runs when the close button is clicked.
    FloatingHUDContentView(MetricsStore& store, std::function<void()> onClose, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Where the close button lies, in the view's coordinates.
    QRectF closeButtonRect() const;
    // The view's height for the fonts in use: the rows' heights, their spacing and the padding.
    static qreal contentHeight();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    MetricsStore& m_store;
    std::function<void()> m_onClose;
    bool m_closePressed = false;
};
