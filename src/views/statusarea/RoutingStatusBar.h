#pragma once

#include <QObject>

#include <deque>
#include <memory>

#include "menubar/StatusBar.h"

class DesktopColorScheme;
class DesktopPanels;
class DesktopWindows;
class EmbeddingTray;
class StatusNotifierTray;
class PanelReservation;
class RoutedStatusItem;
class StatusItemArea;

// The program's status area: each item lives where it can be read. An item whose image fits a
// tray host's square slot without shrinking much (no wider than 1.25 times its height: a lone
// ring, the ring style) is a tray icon while a tray host is there; every other item is shown in
// the program's own strip. Where the strip cannot be kept in its place (the window manager keeps
// no panel windows), every item is a tray icon while a tray host is there. The choice is made
// again whenever an item's width, the item set or the tray host's presence changes; items keep
// their order, left to right, in either area. While the tray is still deciding (a moment at
// start), the items it would take wait, so that the strip does not show for that moment.
class RoutingStatusBar final : public QObject, public StatusBar {
    Q_OBJECT

public:
    // The widest image, in points, that still goes to the tray.
    static constexpr qreal widestTrayImage = 1.25 * 22;

    RoutingStatusBar(std::unique_ptr<StatusItemArea> strip, std::unique_ptr<StatusItemArea> tray);
    ~RoutingStatusBar() override;

    // Over the desktop's tray and the program's strip (on every virtual desktop).
    static std::unique_ptr<RoutingStatusBar> desktop(const DesktopColorScheme& colorScheme,
        PanelReservation* reservation, StatusNotifierTray& notifierTray, EmbeddingTray& embeddingTray,
        const DesktopPanels& panels, DesktopWindows& desktops);

    StatusItem* addItem(const QString& autosaveName) override;
    void removeItem(StatusItem* item) override;
    void popUpMenu(const std::vector<StatusMenuEntry>& entries, StatusItem& anchor) override;
    void setMenuSource(std::function<std::vector<StatusMenuEntry>()> source) override;
    void menuChanged() override;

    static bool fitsTray(qreal widthPt);

    // Puts the item in the area it belongs in now (called by the item when its width changes).
    void place(RoutedStatusItem& item);
    // Places every item again.
    void placeAll();

    StatusItemArea& strip() { return *m_strip; }
    StatusItemArea& tray() { return *m_tray; }

private:
    StatusItemArea* areaFor(const RoutedStatusItem& item) const;
    std::size_t indexIn(const StatusItemArea& area, const RoutedStatusItem& item) const;

    std::unique_ptr<StatusItemArea> m_strip;
    std::unique_ptr<StatusItemArea> m_tray;
    std::deque<std::unique_ptr<RoutedStatusItem>> m_items; // left to right
};
