#pragma once

#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "views/statusarea/StatusItemArea.h"

class DesktopColorScheme;
class DesktopWindows;
class PanelReservation;
class QScreen;
class StripStatusItem;

// The program's own status area, for the items a tray cannot show legibly (or every item on a
// desktop without a tray): a dock window at the top-right corner of the primary screen's work
// area (under an existing top panel), reserving its band so that maximised windows keep clear of
// it, never taking the focus, showing each item's image at its true width side by side. On a
// screen narrower than its items it keeps the first (leftmost) ones and drops those that overflow
// at the right end. Its background follows the desktop's colour scheme (dark unless the desktop
// prefers light), and it decides the items' appearance.
class StripStatusBar final : public QWidget, public StatusItemArea {
    Q_OBJECT

public:
    static constexpr int barHeight = 24;
    static constexpr qreal margin = 6;
    static constexpr qreal spacing = 6;

    // `reservation` may be null (nothing is reserved), and `desktops` (the strip is left on the
    // desktop the window manager puts it on); each must outlive the strip.
    StripStatusBar(const DesktopColorScheme& colorScheme, PanelReservation* reservation = nullptr,
        DesktopWindows* desktops = nullptr);
    ~StripStatusBar() override;

    StatusItem* insertItem(const QString& autosaveName, std::size_t index) override;
    void removeItem(StatusItem* item) override;
    // Whether the strip can be where it belongs: always, unless the window manager keeps no
    // panel windows (the strip still shows the items that have no other place).
    bool isAvailable() const override;
    void setOnAvailabilityChanged(std::function<void()>) override { }
    // Takes its place again under the panels there are now.
    void desktopPanelsChanged() override;
    // Where the strip stands while its band is reserved.
    QRect reservedBand() const override;
    void popUpMenu(const std::vector<StatusMenuEntry>& entries, StatusItem& anchor) override;

    QColor background() const;
    bool isDark() const;
    qreal pixelRatio() const;

    // The item's rectangle in global coordinates; empty for an item dropped off the screen.
    QRect screenRectOf(const StripStatusItem& item) const;
    // An item's image or length changed; `resized` when its width did.
    void itemChanged(const StripStatusItem& item, bool resized);

    // How many items fit in `available` points: the first items whose slots end inside it.
    static std::size_t fittingCount(const std::vector<qreal>& widths, qreal available);
    // Where the strip's top edge goes, in logical pixels: at the top of the work area the window
    // manager publishes (`workAreaTop`), the truth about what is taken, panels that reserve no
    // band included; but where that work area ends at the bottom of the strip's own band
    // (`ownTop`, its top when it last reserved one) the window manager counts the strip itself,
    // so it stays. Never above the bands other windows reserve (`othersTop`).
    static int topEdge(int workAreaTop, std::optional<int> othersTop, std::optional<int> ownTop);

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
    void showOnEveryDesktop();
    // Gives the band up for a moment, so that the window manager shows what the others take.
    void reseat();
    void followScreens();
    void announceAppearance();

    const DesktopColorScheme& m_colorScheme;
    PanelReservation* m_reservation;
    DesktopWindows* m_desktops;
    std::deque<std::unique_ptr<StripStatusItem>> m_items; // left to right
    std::size_t m_shown = 0; // the first items, those that fit on the screen
    std::optional<std::size_t> m_pressed;
    QPointer<QScreen> m_screen;
    QRect m_reserved; // device pixels
    std::optional<int> m_bandTop; // where the strip last reserved its band, logical pixels
    bool m_reseating = false;
    qreal m_lastRatio = 0;
};
