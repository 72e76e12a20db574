#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include "models/ProcessSnapshot.h"
#include "views/dashboard/ProcessListPainter.h"
#include "views/dashboard/ProcessRowModel.h"
#include "views/dashboard/ProcessSortTab.h"

#include <optional>
#include <vector>

class ApplicationIconLoader;
class MetricsStore;

// The last section of the dashboard: the busiest processes by processor share or by memory, at
// most five rows (three until expanded), with a gentle and a forced quit on the hovered row; a
// forced quit waits for confirmation in a red strip, and every outcome shows in a strip of its
// own until dismissed. The rows hold their order while the pointer is over them or a
// confirmation waits. Tab reaches the tabs, the rows' actions and the strips' buttons, Space and
// Return press them. The state is the view's own and survives closing the panel, but for a
// confirmation, which lasts while the panel is open and its process is listed as the user saw it.
class ProcessListView : public QWidget {
    Q_OBJECT

public:
    using SortTab = ProcessSortTab;
    using Control = ProcessListPainter::Control;

    explicit ProcessListView(MetricsStore& store, QWidget* parent = nullptr);

    SortTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(SortTab tab);
    bool showAllFive() const { return m_showAllFive; }
    void toggleShowAllFive();
    std::optional<int32_t> hoveredPID() const { return m_hoveredPID; }
    const std::optional<ProcessSnapshot>& confirmingForceKill() const { return m_confirmingForceKill; }
    const std::optional<QString>& actionFeedback() const { return m_actionFeedback; }
    // The control the keyboard is on while the list has the focus.
    std::optional<Control> focusedControl() const;
    // Whether the rows keep their places instead of following the store's order.
    bool isOrderHeld() const { return m_rows.isHeld(); }

    // The list of the selected tab in the order shown, and the rows shown of it.
    const std::vector<ProcessSnapshot>& fullList() const { return m_rows.rows(); }
    std::vector<ProcessSnapshot> shownRows() const;

    // The row actions: the gentle quit at once, the forced one only once confirmed.
    void quitGently(const ProcessSnapshot& process);
    void requestForceQuit(const ProcessSnapshot& process);
    void cancelForceQuit();
    void confirmForceQuit();
    void dismissFeedback();
    // What a click on the control or a key press on it does, for the rows as they are now.
    void press(Control control);
    // The controls in the order Tab reaches them.
    std::vector<Control> controls() const;
    // Where a control and a shown row were last painted (a row's actions show only on the
    // hovered row).
    std::optional<QRectF> controlArea(Control control) const;
    std::optional<QRectF> rowArea(std::size_t row) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A strip came at the list's end, which may lie below the fold of the column around it.
    void stripShown();
    // The keyboard moved to a control in `area` (nothing: at the list's end), which may lie below
    // the fold too.
    void controlFocused(std::optional<QRect> area);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;

private:
    ProcessListPainter::Scene scene(bool painting) const;
    // The icon of a row's application; a null icon while it loads and when there is none.
    QIcon applicationIcon(const QString& iconName) const;
    const std::vector<ProcessSnapshot>& storeList() const;
    void performTerminate(const ProcessSnapshot& process, bool force);
    void listsChanged();
    void changed();
    // The store's lists changed: only the rows that look different are repainted.
    void processesChanged();
    // The tabs and the show-more toggle move the height in an ease-in-out animation.
    void changedAnimated(int durationMs);
    int contentHeight(int width) const;
    void setHoveredPID(std::optional<int32_t> pid);
    // Holds the rows' order while the user is at them, and sorts them again once they are not.
    void updateHold();
    // Keeps the keyboard on a control that is still there.
    void keepFocusedControl();
    // Shows where the keyboard went: the column around scrolls it into view, a screen reader
    // is told.
    void announceFocus();

    MetricsStore& m_store;
    SortTab m_selectedTab = SortTab::cpu;
    bool m_showAllFive = false;
    std::optional<int32_t> m_hoveredPID;
    std::optional<ProcessSnapshot> m_confirmingForceKill;
    std::optional<QString> m_actionFeedback;
    ProcessRowModel m_rows;
    bool m_pointerInside = false;
    std::optional<Control> m_focused;
    // The ring shows for focus the keyboard brought.
    bool m_keyboardFocus = false;

    ApplicationIconLoader* m_iconLoader;
    std::vector<ProcessListPainter::Target> m_targets;
    std::vector<ProcessListPainter::Row> m_rowAreas;
    // The rows as last painted, and the length of the list then.
    std::vector<ProcessRowModel::Look> m_paintedLooks;
    std::size_t m_paintedListSize = 0;
    int m_lastHeight = -1;
    QVariantAnimation m_heightAnimation;
    int m_fromHeight = 0;
};
