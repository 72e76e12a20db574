#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

class FloatingHUDContentView;
class MetricsStore;

// The HUD's window: frameless, kept above other windows, never focused or activated, moved by
// dragging its background. Holds the content view, whose size it takes. Main thread only.
class FloatingHUDPanel final : public QWidget {
    Q_OBJECT

public:
    // `translucent`: drawn with an alpha channel, for a compositing desktop.
    FloatingHUDPanel(MetricsStore& store, bool translucent, std::function<void()> onClose);

    FloatingHUDContentView& content() const { return *m_content; }
    // Lets clicks pass through to the windows below, or takes them again; the window stays as it is.
    void setClickThrough(bool on);
    bool isClickThrough() const;
    // Called with the window's frame when a drag of its background ends.
    void setOnDragEnded(std::function<void(const QRect&)> callback) { m_onDragEnded = std::move(callback); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    FloatingHUDContentView* m_content;
    std::function<void(const QRect&)> m_onDragEnded;
    bool m_dragging = false;
    bool m_inputPendingAfterMap = false;
    QPoint m_grabOffset;
};
