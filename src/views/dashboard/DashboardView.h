#pragma once

#include <QRect>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <set>

#include "models/DashboardCardKind.h"
#include "views/dashboard/HeaderAction.h"

class AppSettings;
class DashboardFooterBar;
class DashboardHeaderBar;
class HeaderTooltipBadge;
class MetricCardContainer;
class MetricsStore;
class QScrollArea;
struct BatteryMetrics;

// The content of the dashboard panel: a column 364 points wide of the header (chip, sampling
// pill, expand-all, HUD and preferences buttons), the scrolling card column, a hairline and the
// footer (sampling state, pause, quit). Built once at launch and kept for the whole run. It
// follows the store's and the settings' signals and redraws only the part a change touches; while
// it is hidden it only notes what changed and catches up when it is shown again.
class DashboardView : public QWidget {
    Q_OBJECT

public:
    DashboardView(MetricsStore& store, AppSettings& settings, std::function<void()> toggleHUD,
        std::function<void()> openPreferences, std::function<void()> quit, QWidget* parent = nullptr);
    ~DashboardView() override;

    // Called by the HUD button, the preferences button and the quit button.
    std::function<void()> onToggleHUD;
    std::function<void()> onOpenPreferences;
    std::function<void()> onQuit;

    // The cards the column shows: processor, memory and thermal always, each optional card while
    // its switch is on, the battery card only while a battery is present too.
    static std::set<DashboardCardKind> visibleCardKinds(
        const AppSettings& settings, const BatteryMetrics& battery);
    std::set<DashboardCardKind> visibleCardKinds() const;
    // Every shown card is expanded (hidden cards do not count).
    static bool isAllCardsExpanded(
        const std::set<DashboardCardKind>& visible, const std::set<DashboardCardKind>& expanded);
    bool isAllCardsExpanded() const;
    // The expand-all button: collapses every card (hidden ones too) when all shown cards are
    // expanded, else expands the shown ones and leaves the hidden ones as they are. One store.
    void expandOrCollapseAll();

    // The header button under the pointer, and the text its tooltip badge shows.
    std::optional<HeaderAction> hoveredAction() const { return m_hoveredAction; }
    std::optional<QString> currentTooltipInfo() const;
    // What a header button does now, as its badge says it.
    QString actionName(HeaderAction action) const;

    DashboardHeaderBar* headerBar() const { return m_header; }
    DashboardFooterBar* footerBar() const { return m_footer; }
    HeaderTooltipBadge* tooltipBadge() const { return m_tooltip; }
    MetricCardContainer* card(DashboardCardKind kind) const { return m_cards[static_cast<size_t>(kind)]; }
    // The last slot of the column: the process list.
    QWidget* processListSlot() const { return m_processList; }
    QScrollArea* scrollArea() const { return m_scrollArea; }

    static constexpr int columnWidth = 364;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Parts of the view a change can touch.
    enum Part : unsigned {
        samplingPart = 1U << 0, // header pill and footer
        hudPart = 1U << 1,
        expansionPart = 1U << 2, // expand-all button
        slotsPart = 1U << 3, // which cards are shown
        stylePart = 1U << 4,
        allParts = (1U << 5) - 1,
    };

    void buildColumn();
    // Scrolls the column so that an area of the process list (the control the keyboard is on;
    // without one its end, where a new strip shows) is in view, `margin` beyond it.
    void revealProcessList(std::optional<QRect> area, int margin);
    void observe();
    void invalidate(unsigned parts);
    void refresh();
    void pointerEntered(HeaderAction action);
    void pointerLeft(HeaderAction action);
    void applyHover();
    void placeTooltip();

    MetricsStore& m_store;
    AppSettings& m_settings;
    std::optional<HeaderAction> m_hoveredAction;
    unsigned m_dirty = allParts;

    DashboardHeaderBar* m_header;
    QScrollArea* m_scrollArea;
    QWidget* m_column;
    std::array<MetricCardContainer*, 7> m_cards {};
    QWidget* m_processList = nullptr;
    DashboardFooterBar* m_footer;
    HeaderTooltipBadge* m_tooltip;
};
