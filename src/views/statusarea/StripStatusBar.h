#pragma once

#include <QWidget>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "menubar/StatusBar.h"

class DesktopColorScheme;
class StripStatusItem;

// The status area for desktops without a system tray: a small bar of the program's own that
// stays on top at the top-right corner of the screen's work area, never takes the focus, and
// shows each item's image at its true width, side by side. Its background follows the
// desktop's colour scheme (dark unless the desktop prefers light).
class StripStatusBar final : public QWidget, public StatusBar {
    Q_OBJECT

public:
    static constexpr int barHeight = 24;
    static constexpr qreal margin = 6;
    static constexpr qreal spacing = 6;

    explicit StripStatusBar(const DesktopColorScheme& colorScheme);
    ~StripStatusBar() override;

    StatusItem* addItem(const QString& autosaveName) override;
    void removeItem(StatusItem* item) override;
    void popUpMenu(const std::vector<StatusMenuEntry>& entries, StatusItem& anchor) override;

    QColor background() const;
    bool isDark() const;

    // The item's rectangle in global coordinates.
    QRect screenRectOf(const StripStatusItem& item) const;
    // An item's image or length changed.
    void itemChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Items left to right with their horizontal extents.
    QRectF itemRect(std::size_t index) const;
    std::optional<std::size_t> itemAt(QPointF position) const;
    void relayout();
    void placeOnScreen();

    const DesktopColorScheme& m_colorScheme;
    std::deque<std::unique_ptr<StripStatusItem>> m_items; // left to right
    std::optional<std::size_t> m_pressed;
};
