#pragma once

#include <QHash>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include "models/ProcessSnapshot.h"
#include "views/theme/PastelTone.h"

#include <functional>
#include <optional>
#include <vector>

class ApplicationIconLoader;
class MetricsStore;
class QPainter;

// The last section of the dashboard: the busiest processes by processor share or by memory, at
// most five rows (three until expanded), with a gentle and a forced quit on the hovered row; a
// forced quit waits for confirmation in a red strip, and every outcome shows in a strip of its
// own until dismissed. Drawn in one pass; the state is the view's own and survives closing the
// panel, but for a confirmation, which lasts while the panel is open and its process is listed.
class ProcessListView : public QWidget {
    Q_OBJECT

public:
    enum class SortTab { cpu, memory };

    explicit ProcessListView(MetricsStore& store, QWidget* parent = nullptr);

    SortTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(SortTab tab);
    bool showAllFive() const { return m_showAllFive; }
    void toggleShowAllFive();
    std::optional<int32_t> hoveredPID() const { return m_hoveredPID; }
    const std::optional<ProcessSnapshot>& confirmingForceKill() const { return m_confirmingForceKill; }
    const std::optional<QString>& actionFeedback() const { return m_actionFeedback; }

    // The list of the selected tab, and the rows shown of it.
    const std::vector<ProcessSnapshot>& fullList() const;
    std::vector<ProcessSnapshot> shownRows() const;

    // The row actions: the gentle quit at once, the forced one only once confirmed.
    void quitGently(const ProcessSnapshot& process);
    void requestForceQuit(const ProcessSnapshot& process);
    void cancelForceQuit();
    void confirmForceQuit();
    void dismissFeedback();

    static QString tabTitle(SortTab tab);
    // The row's value: its memory on the memory tab, else its processor share ("%.1f%%").
    static QString valueText(SortTab tab, const ProcessSnapshot& process);
    // Memory: red from 4 GiB, orange from 2 GiB, else purple; processor: red from 100 %, orange
    // from 50 %, else blue.
    static PastelTone valueTone(SortTab tab, const ProcessSnapshot& process);
    // "展开全部 5 项" or "收起至前 3 项".
    static QString toggleText(bool showingAll, std::size_t count);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Target {
        QRectF rect;
        std::function<void()> action; // none: a tool tip or hover area only
        QString toolTip;
    };
    struct Row {
        QRectF rect;
        int32_t pid;
    };
    // What a shown row looks like, for repainting only the rows that changed.
    struct RowLook {
        int32_t pid;
        QString name;
        QString value;
        PastelTone tone;
        bool isProtected;
        std::optional<QString> iconName;
        bool operator==(const RowLook&) const = default;
    };

    qreal draw(QPainter* painter, qreal width, std::vector<Target>* targets, std::vector<Row>* rows) const;
    qreal drawRow(QPainter* painter, qreal y, qreal width, const ProcessSnapshot& process,
        std::vector<Target>* targets) const;
    // The icon of a row's application; a null icon while it loads and when there is none.
    QIcon applicationIcon(const QString& iconName) const;
    void performTerminate(const ProcessSnapshot& process, bool force);
    // Scrolls the column that holds the list so that the list's end, where a new strip shows, is
    // in view.
    void revealEnd();
    void listsChanged();
    void changed();
    // The store's lists changed: only the rows that look different are repainted.
    void processesChanged();
    std::vector<RowLook> rowLooks() const;
    // The tabs and the show-more toggle move the height in an ease-in-out animation.
    void changedAnimated(int durationMs);
    int contentHeight(int width) const;
    void setHoveredPID(std::optional<int32_t> pid);

    MetricsStore& m_store;
    SortTab m_selectedTab = SortTab::cpu;
    bool m_showAllFive = false;
    std::optional<int32_t> m_hoveredPID;
    std::optional<ProcessSnapshot> m_confirmingForceKill;
    std::optional<QString> m_actionFeedback;

    ApplicationIconLoader* m_iconLoader;
    std::vector<Target> m_targets;
    std::vector<Row> m_rows;
    // The rows as last painted, and the length of the list then.
    std::vector<RowLook> m_paintedLooks;
    std::size_t m_paintedListSize = 0;
    int m_lastHeight = -1;
    QVariantAnimation m_heightAnimation;
    int m_fromHeight = 0;
};
