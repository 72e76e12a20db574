/*
 * Shows a ranked list of processes in one painted widget and turns clicks and keys into quit
 * requests to the store. A click or key press on a control ends in press(), which changes the
 * view's state, moves the keyboard off a control that is gone and asks for a repaint. Painting
 * leaves behind the areas of targets and rows, which the mouse, tooltip and partial-repaint code
 * read, so these describe the last paint. Keyboard and screen reader work from controls(),
 * computed from the present state.
 */
#include "views/dashboard/ProcessListView.h"

#include "engine/MetricsStore.h"
#include "views/dashboard/ApplicationIconLoader.h"
#include "views/dashboard/CardCanvas.h"
#include "views/dashboard/ProcessListAccessible.h"
#include "views/theme/FocusRing.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/RoundedPlate.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal cornerRadius = 14;

using Action = ProcessListPainter::Action;

// An empty control counts as no row action, so callers may pass m_focused unchecked.
bool isRowAction(const std::optional<ProcessListPainter::Control>& control)
{
    return control && (control->action == Action::gentleQuit || control->action == Action::forceQuit);
}

} // namespace

ProcessListView::ProcessListView(MetricsStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_iconLoader(new ApplicationIconLoader(store.applicationIconReader(), this))
{
    // The height follows from the width, so the layout has to ask heightForWidth() again after
    // each updateGeometry().
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without tracking, move events come only while a button is down, and the hovered row would
    // not follow the pointer.
    setMouseTracking(true);
    // Tab reaches it; a click does not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    // Its controls are painted: a screen reader learns of them from an interface of its own.
    static const bool accessible = [] {
        QAccessible::installFactory(&ProcessListAccessible::create);
        return true;
    }();
    Q_UNUSED(accessible);
    // The animation carries a progress from 0 to 1, not a height, so the target may still change
    // while it runs; heightForWidth() does the blending.
    m_heightAnimation.setStartValue(0.0);
    m_heightAnimation.setEndValue(1.0);
    m_heightAnimation.setEasingCurve(CardCanvas::easeInOut());
    connect(&m_heightAnimation, &QVariantAnimation::valueChanged, this, [this] {
        updateGeometry();
        update();
    });
    connect(&m_heightAnimation, &QVariantAnimation::finished, this, [this] {
        updateGeometry();
        update();
    });
    // Filled here so that the list need not wait for the next scan to show rows.
    m_rows.reset(storeList());
    // The store publishes both lists of a scan together, the memory list last: one look at both.
    connect(&store, &MetricsStore::topMemoryProcessesChanged, this, &ProcessListView::listsChanged);
    // A row shows the dot until its icon has loaded.
    connect(m_iconLoader, &ApplicationIconLoader::iconLoaded, this, qOverload<>(&QWidget::update));
}

// The store's own order. What the user sees is fullList(), which may be held in another order.
const std::vector<ProcessSnapshot>& ProcessListView::storeList() const
{
    return m_selectedTab == SortTab::memory ? m_store.topMemoryProcesses() : m_store.topCPUProcesses();
}

// The confirmation is checked first, because dropping it can release the hold and so decide
// whether follow() keeps the old order or takes the new one.
void ProcessListView::listsChanged()
{
    // A confirmation names the process of a row as the user saw it; once no list holds that
    // process (it ended, or its pid names another) or the process is no longer what the row named
    // (it runs another program), there is nothing left to confirm.
    if (m_confirmingForceKill) {
        // A reference into the optional, dead once the reset below has run.
        const ProcessSnapshot& confirmed = *m_confirmingForceKill;
        bool listed = false;
        bool same = true;
        // Both lists are searched: a process that fell out of the selected tab's list may still
        // stand in the other, and its confirmation then stays.
        for (const auto* list : {&m_store.topCPUProcesses(), &m_store.topMemoryProcesses()}) {
            for (const ProcessSnapshot& row : *list) {
                if (ProcessRowModel::sameProcess(row, confirmed)) {
                    listed = true;
                    same = same && ProcessRowModel::sameIdentity(row, confirmed);
                }
            }
        }
        if (!listed || !same) {
            m_confirmingForceKill.reset();
            updateHold();
        }
    }
    m_rows.follow(storeList());
    // Comes after follow(), since controls() is built from the rows: one may have gone or become
    // protected.
    keepFocusedControl();
    // A dropped confirmation changes the height, which repaints the whole list.
    processesChanged();
}

void ProcessListView::hideEvent(QHideEvent* event)
{
    // Closing the panel drops a pending confirmation: it is confirmed only where it was asked.
    if (m_confirmingForceKill) {
        m_confirmingForceKill.reset();
        keepFocusedControl();
        changed();
    }
    // A closed list has no pointer over it. Left set, the flag would keep the order held while
    // hidden.
    m_pointerInside = false;
    updateHold();
    QWidget::hideEvent(event);
}

// Choosing the tab already selected also runs through here and sorts the rows afresh. The tab is
// set first because storeList() reads it.
void ProcessListView::setSelectedTab(SortTab tab)
{
    m_selectedTab = tab;
    // Another list: its own order, held from here while the user is at it.
    m_rows.reset(storeList());
    keepFocusedControl();
    changedAnimated(150);
}

// Collapsing can take away the row whose action has the keyboard, hence the focus check before the
// height moves.
void ProcessListView::toggleShowAllFive()
{
    m_showAllFive = !m_showAllFive;
    keepFocusedControl();
    changedAnimated(160);
}

// Returns a copy, so a caller's rows stay put when m_rows is refilled. A list no longer than
// collapsedRows comes back whole, which also keeps the end iterator below within range.
std::vector<ProcessSnapshot> ProcessListView::shownRows() const
{
    const std::vector<ProcessSnapshot>& list = fullList();
    if (m_showAllFive || list.size() <= ProcessListPainter::collapsedRows)
        return list;
    return {list.begin(), list.begin() + ProcessListPainter::collapsedRows};
}

void ProcessListView::quitGently(const ProcessSnapshot& process)
{
    performTerminate(process, false);
}

// Stores a copy of the snapshot, so later scans cannot change what is being confirmed; a second
// request replaces the first. Focus needs no check, as the strip only adds controls.
void ProcessListView::requestForceQuit(const ProcessSnapshot& process)
{
    m_confirmingForceKill = process;
    updateHold();
    changed();
    emit stripShown();
}

// The cancel button leaves controls() with the reset, so the focus moves first and updateHold()
// then judges by the control it landed on.
void ProcessListView::cancelForceQuit()
{
    m_confirmingForceKill.reset();
    keepFocusedControl();
    updateHold();
    changed();
}

// Does nothing without a pending confirmation. The process is copied out before the reset destroys
// it, and the reset comes before performTerminate() so that focus and height are worked out
// without the red strip. The hold is let go last.
void ProcessListView::confirmForceQuit()
{
    if (!m_confirmingForceKill)
        return;
    const ProcessSnapshot process = *m_confirmingForceKill;
    m_confirmingForceKill.reset();
    performTerminate(process, true);
    updateHold();
}

void ProcessListView::dismissFeedback()
{
    m_actionFeedback.reset();
    keepFocusedControl();
    changed();
}

// A returned error is the failure; nothing returned means the request went out, not that the
// process has ended, and the texts say no more than that. New feedback replaces the old. The
// signal comes last, when the new height has been announced.
void ProcessListView::performTerminate(const ProcessSnapshot& process, bool force)
{
    if (const auto error = m_store.terminateProcess(process, force))
        m_actionFeedback = error->errorDescription();
    else if (force)
        m_actionFeedback = QStringLiteral("已发送强制终止信号给 ") + process.name;
    else
        m_actionFeedback = QStringLiteral("已请求退出 ") + process.name;
    keepFocusedControl();
    changed();
    emit stripShown();
}

void ProcessListView::press(Control control)
{
    // This copy backs the references handed to the quit methods below.
    const std::vector<ProcessSnapshot> shown = shownRows();
    switch (control.action) {
    case Action::cpuTab:
        setSelectedTab(SortTab::cpu);
        return;
    case Action::memoryTab:
        setSelectedTab(SortTab::memory);
        return;
    case Action::gentleQuit:
    case Action::forceQuit:
        // The row as it is now: the process the row shows, whatever it showed when painted.
        if (control.row < shown.size()) {
            if (control.action == Action::gentleQuit)
                quitGently(shown[control.row]);
            else
                requestForceQuit(shown[control.row]);
        }
        return;
    case Action::showMore:
        toggleShowAllFive();
        return;
    case Action::cancel:
        cancelForceQuit();
        return;
    case Action::confirm:
        confirmForceQuit();
        return;
    case Action::dismiss:
        dismissFeedback();
        return;
    }
}

// The position in this list is both the Tab order and the child index given to a screen reader.
// With row 0 protected and row 1 not, the result starts cpuTab, memoryTab, then the two actions of
// row 1 at positions 2 and 3. The tabs are always there, so front() and back() are valid for
// callers.
std::vector<ProcessListView::Control> ProcessListView::controls() const
{
    std::vector<Control> all {{Action::cpuTab}, {Action::memoryTab}};
    const std::vector<ProcessSnapshot> shown = shownRows();
    for (std::size_t row = 0; row < shown.size(); ++row) {
        if (!shown[row].isProtected) {
            all.push_back({Action::gentleQuit, row});
            all.push_back({Action::forceQuit, row});
        }
    }
    if (fullList().size() > ProcessListPainter::collapsedRows)
        all.push_back({Action::showMore});
    if (m_confirmingForceKill) {
        all.push_back({Action::cancel});
        all.push_back({Action::confirm});
    }
    if (m_actionFeedback)
        all.push_back({Action::dismiss});
    return all;
}

std::optional<QRectF> ProcessListView::controlArea(Control control) const
{
    for (const ProcessListPainter::Target& target : m_targets) {
        // A target may carry a tooltip and no control; such a target never compares equal.
        if (target.control == control)
            return target.rect;
    }
    return std::nullopt;
}

std::optional<QRectF> ProcessListView::rowArea(std::size_t row) const
{
    if (row >= m_rowAreas.size())
        return std::nullopt;
    return m_rowAreas[row].rect;
}

// m_focused outlives the loss of focus so that it can be taken up again; this hides it meanwhile.
std::optional<ProcessListView::Control> ProcessListView::focusedControl() const
{
    if (!hasFocus())
        return std::nullopt;
    return m_focused;
}

// Needed after any change that can remove a control. It leaves the hold alone, so a caller whose
// change affects that calls updateHold() too.
void ProcessListView::keepFocusedControl()
{
    if (!m_focused)
        return;
    const std::vector<Control> all = controls();
    if (std::find(all.begin(), all.end(), *m_focused) != all.end())
        return;
    // Gone (a strip closed, a row left): the same action on the nearest row, else the last
    // control, where the strips are.
    std::optional<Control> nearest;
    // Rows come in ascending order, so the last match at or above the old row wins. From a quit on
    // row 4 with rows 0 to 2 left, it lands on row 2; if just lower rows remain, the first of them
    // is kept.
    for (const Control& control : all) {
        if (control.action == m_focused->action && (!nearest || control.row <= m_focused->row))
            nearest = control;
    }
    m_focused = nearest.value_or(all.back());
    update();
}

void ProcessListView::announceFocus()
{
    if (!m_focused || !hasFocus())
        return;
    // Where the control is: a row's action in its row, a tab in the header, the rest at the end.
    std::optional<QRect> area;
    if (m_focused->action == Action::cpuTab || m_focused->action == Action::memoryTab)
        area = QRect(0, 0, width(), 40);
    else if (isRowAction(m_focused)) {
        // Measured afresh: a list below the fold has not been painted.
        std::vector<ProcessListPainter::Row> rows;
        // A null painter makes draw() measure without painting. If the row is missing from the
        // result, the area stays empty, which means the list's end.
        ProcessListPainter::draw(nullptr, scene(false), width(), nullptr, &rows);
        if (m_focused->row < rows.size())
            area = rows[m_focused->row].rect.toAlignedRect();
    }
    emit controlFocused(area);
    if (!QAccessible::isActive())
        return;
    const std::vector<Control> all = controls();
    const auto at = std::find(all.begin(), all.end(), *m_focused);
    if (at == all.end())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(static_cast<int>(at - all.begin()));
    QAccessible::updateAccessibility(&event);
}

// Has to run after a change to the pointer flag, the confirmation or the focus, the three reasons
// to hold. An unchanged answer returns early, so the rows are not sorted again for nothing.
void ProcessListView::updateHold()
{
    const bool held
        = m_pointerInside || m_confirmingForceKill.has_value() || (hasFocus() && isRowAction(m_focused));
    if (held == m_rows.isHeld())
        return;
    m_rows.setHeld(held);
    // Letting go puts the store's latest list in the rows, so focus and painting must catch up.
    if (!held) {
        keepFocusedControl();
        changed();
    }
}

void ProcessListView::changedAnimated(int durationMs)
{
    // Read before stop(): heightForWidth() blends only while the animation runs and would
    // otherwise give the final height.
    const int from
        = m_heightAnimation.state() == QAbstractAnimation::Running ? heightForWidth(width()) : height();
    m_heightAnimation.stop();
    // A hidden list takes its new height at once.
    if (isVisible()) {
        m_fromHeight = from;
        m_heightAnimation.setDuration(durationMs);
        m_heightAnimation.start();
    }
    changed();
}

// Compares final heights, not the blended one. m_lastHeight starts at -1, which no measured height
// equals, so the first call reaches the layout.
void ProcessListView::changed()
{
    const int height = contentHeight(width() > 0 ? width() : ProcessListPainter::naturalWidth);
    if (height != m_lastHeight) {
        m_lastHeight = height;
        updateGeometry();
    }
    update();
}

void ProcessListView::processesChanged()
{
    const std::vector<ProcessRowModel::Look> looks = ProcessRowModel::looks(shownRows(), m_selectedTab);
    const int height = contentHeight(width() > 0 ? width() : ProcessListPainter::naturalWidth);
    // Rows that came or went, and the show-more toggle's count, change more than a row. The
    // controls act on the rows as they are when pressed, so a row that looks the same needs no
    // paint even when another process now stands in it.
    if (height != m_lastHeight || fullList().size() != m_paintedListSize
        || looks.size() != m_paintedLooks.size() || looks.size() != m_rowAreas.size()
        || m_heightAnimation.state() == QAbstractAnimation::Running) {
        changed();
        return;
    }
    // The counts were found equal above, so one index serves all three vectors, and the areas of
    // the last paint still hold.
    for (std::size_t i = 0; i < looks.size(); ++i) {
        if (looks[i] != m_paintedLooks[i])
            update(m_rowAreas[i].rect.toAlignedRect());
    }
}

// Hover is kept by pid, not by row number, so it stays with the process when rows are sorted. The
// whole list is repainted because one row loses its actions as another gains them.
void ProcessListView::setHoveredPID(std::optional<int32_t> pid)
{
    if (pid == m_hoveredPID)
        return;
    m_hoveredPID = pid;
    update();
}

// Without `painting` the scene leaves out hover, focus and icons, so the measured height cannot
// take account of them.
ProcessListPainter::Scene ProcessListView::scene(bool painting) const
{
    ProcessListPainter::Scene scene;
    scene.tab = m_selectedTab;
    scene.rows = shownRows();
    scene.listSize = fullList().size();
    scene.showingAll = m_showAllFive;
    if (m_confirmingForceKill)
        scene.confirmingName = m_confirmingForceKill->name;
    scene.feedback = m_actionFeedback;
    if (painting) {
        scene.hoveredPID = m_hoveredPID;
        if (hasFocus() && m_keyboardFocus)
            scene.focused = m_focused;
        // The callback captures this view, so the scene must not outlive it.
        scene.icon = [this](const QString& name) { return applicationIcon(name); };
    }
    return scene;
}

int ProcessListView::contentHeight(int width) const
{
    return static_cast<int>(std::ceil(ProcessListPainter::draw(nullptr, scene(false), width) - 0.01));
}

// Blends from the starting height to the target as it is now. From 200 to 260 at progress 0.5, the
// answer is 230.
int ProcessListView::heightForWidth(int width) const
{
    const int target = contentHeight(width);
    if (m_heightAnimation.state() != QAbstractAnimation::Running)
        return target;
    const qreal progress = m_heightAnimation.currentValue().toReal();
    return static_cast<int>(std::lround(m_fromHeight + (target - m_fromHeight) * progress));
}

QSize ProcessListView::sizeHint() const
{
    return {ProcessListPainter::naturalWidth,
        heightForWidth(width() > 0 ? width() : ProcessListPainter::naturalWidth)};
}

// The width may shrink to nothing, but the height may not go below what the rows need.
QSize ProcessListView::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void ProcessListView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    RoundedPlate::fill(painter, QRectF(rect()), cornerRadius, KestroTheme::neutralCardBg());
    painter.setClipRect(rect());
    // Emptied first because draw() fills both anew; old areas would otherwise still catch clicks.
    m_targets.clear();
    m_rowAreas.clear();
    ProcessListPainter::draw(&painter, scene(true), width(), &m_targets, &m_rowAreas);
    // Records what this paint showed, as the baseline for processesChanged(). All rows are
    // recorded even when a single row was due, since the others look the same as before.
    m_paintedLooks = ProcessRowModel::looks(shownRows(), m_selectedTab);
    m_paintedListSize = fullList().size();
}

QIcon ProcessListView::applicationIcon(const QString& iconName) const
{
    // Never read here: an icon file may be a named pipe that blocks whoever opens it.
    return m_iconLoader->icon(iconName);
}

void ProcessListView::mouseMoveEvent(QMouseEvent* event)
{
    // The flag may be down although the pointer is here, as hideEvent() clears it.
    if (!m_pointerInside) {
        m_pointerInside = true;
        updateHold();
    }
    std::optional<int32_t> hovered;
    for (const ProcessListPainter::Row& row : m_rowAreas) {
        if (row.rect.contains(event->position()))
            hovered = row.pid;
    }
    setHoveredPID(hovered);
    QWidget::mouseMoveEvent(event);
}

void ProcessListView::enterEvent(QEnterEvent* event)
{
    m_pointerInside = true;
    updateHold();
    QWidget::enterEvent(event);
}

void ProcessListView::leaveEvent(QEvent* event)
{
    m_pointerInside = false;
    setHoveredPID(std::nullopt);
    updateHold();
    QWidget::leaveEvent(event);
}

void ProcessListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        for (const ProcessListPainter::Target& target : m_targets) {
            // Targets that only carry a tooltip are passed over. press() takes the control by
            // value and the loop ends there, so m_targets is not read after the action.
            if (target.control && target.rect.contains(event->position())) {
                press(*target.control);
                return;
            }
        }
    }
    QWidget::mouseReleaseEvent(event);
}

// Focus that comes by other means than Tab returns to the control it was last on, if that still
// exists. The control is settled before updateHold(), which asks whether it is a row action.
void ProcessListView::focusInEvent(QFocusEvent* event)
{
    m_keyboardFocus = FocusRing::showsFor(event->reason(), m_keyboardFocus);
    // Tab comes in at the first control, Shift+Tab at the last.
    const std::vector<Control> all = controls();
    if (event->reason() == Qt::TabFocusReason)
        m_focused = all.front();
    else if (event->reason() == Qt::BacktabFocusReason)
        m_focused = all.back();
    else if (!m_focused)
        m_focused = all.front();
    keepFocusedControl();
    updateHold();
    update();
    QWidget::focusInEvent(event);
    announceFocus();
}

// hasFocus() is already false here, so a hold that rested on the keyboard alone ends. m_focused is
// left for the next visit.
void ProcessListView::focusOutEvent(QFocusEvent* event)
{
    updateHold();
    update();
    QWidget::focusOutEvent(event);
}

// Walks through the painted controls as if they were widgets and returns true for a step inside
// the list. Past either end the base class takes the focus to the neighbouring widget.
bool ProcessListView::focusNextPrevChild(bool next)
{
    if (hasFocus() && m_focused) {
        const std::vector<Control> all = controls();
        const auto at = std::find(all.begin(), all.end(), *m_focused);
        if (at != all.end() && (next ? at + 1 != all.end() : at != all.begin())) {
            m_focused = next ? *(at + 1) : *(at - 1);
            m_keyboardFocus = true;
            updateHold();
            update();
            announceFocus();
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void ProcessListView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && m_focused) {
        // Pressing by key brings out the ring even when the focus came without it.
        m_keyboardFocus = true;
        press(*m_focused);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ProcessListView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const ProcessListPainter::Target& target : m_targets) {
            if (!target.toolTip.isEmpty() && target.rect.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), target.toolTip, this);
                return true;
            }
        }
        // Off any tooltip the old one is taken down, and returning true keeps the base class from
        // handling the event as well.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}
