/*
 * Answers a screen reader's questions about one painted control, which it looks up afresh in the
 * list on each call. Only the list and an index are kept, so name, place and state follow what the
 * list holds now. When the list is gone or has fewer controls, the lookup gives nothing and the
 * answers turn empty or neutral. A press is handed back to the list.
 */
#include "views/dashboard/ProcessListControlAccessible.h"

#include <QWidget>

using Action = ProcessListPainter::Action;

ProcessListControlAccessible::ProcessListControlAccessible(ProcessListView* list, int index)
    : m_list(list)
    , m_index(index)
{
}

std::optional<ProcessListView::Control> ProcessListControlAccessible::control() const
{
    // The guarded pointer turns null when the widget is destroyed, and an accessibility client may
    // still hold this object then.
    if (m_list.isNull() || m_index < 0)
        return std::nullopt;
    const std::vector<ProcessListView::Control> controls = m_list->controls();
    if (static_cast<std::size_t>(m_index) >= controls.size())
        return std::nullopt;
    return controls[static_cast<std::size_t>(m_index)];
}

bool ProcessListControlAccessible::isValid() const
{
    return control().has_value();
}

QWindow* ProcessListControlAccessible::window() const
{
    return m_list.isNull() ? nullptr : m_list->window()->windowHandle();
}

QAccessibleInterface* ProcessListControlAccessible::parent() const
{
    return m_list.isNull() ? nullptr : QAccessible::queryAccessibleInterface(m_list.data());
}

QString ProcessListControlAccessible::text(QAccessible::Text kind) const
{
    const std::optional<ProcessListView::Control> shown = control();
    if (!shown)
        return {};
    switch (kind) {
    case QAccessible::Name:
        // The last two arguments matter only to the show-more toggle, whose label depends on them.
        return ProcessListPainter::controlName(
            shown->action, m_list->showAllFive(), m_list->fullList().size());
    case QAccessible::Description:
        // A row's button says which process it ends.
        if (shown->action == Action::gentleQuit || shown->action == Action::forceQuit) {
            // The control's row counts among the shown rows, so it is checked against that list
            // and not the full one.
            const std::vector<ProcessSnapshot> rows = m_list->shownRows();
            if (shown->row < rows.size())
                return rows[shown->row].name;
        }
        if (shown->action == Action::confirm && m_list->confirmingForceKill())
            return m_list->confirmingForceKill()->name;
        return {};
    default:
        return {};
    }
}

QRect ProcessListControlAccessible::rect() const
{
    const std::optional<ProcessListView::Control> shown = control();
    if (!shown)
        return {};
    // A control without an area gives an empty rectangle, which contains no point, so the parent's
    // childAt passes over it.
    const std::optional<QRectF> area = m_list->controlArea(*shown);
    if (!area)
        return {};
    // Rounded outwards to whole pixels, so no part of the control is left out.
    const QRect local = area->toAlignedRect();
    return {m_list->mapToGlobal(local.topLeft()), local.size()};
}

QAccessible::Role ProcessListControlAccessible::role() const
{
    const std::optional<ProcessListView::Control> shown = control();
    if (shown && (shown->action == Action::cpuTab || shown->action == Action::memoryTab))
        return QAccessible::PageTab;
    return QAccessible::Button;
}

QAccessible::State ProcessListControlAccessible::state() const
{
    QAccessible::State state;
    const std::optional<ProcessListView::Control> shown = control();
    if (!shown)
        return state;
    state.focusable = true;
    state.focused = m_list->focusedControl() == shown;
    // A row's buttons show only on the hovered row or the keyboard's.
    state.invisible = !m_list->controlArea(*shown).has_value();
    if (shown->action == Action::cpuTab || shown->action == Action::memoryTab) {
        state.checkable = true;
        // Two truths are compared: on the memory tab the memory control gives true == true, the
        // processor control false == true, so just one is checked.
        state.checked
            = (shown->action == Action::memoryTab) == (m_list->selectedTab() == ProcessSortTab::memory);
    }
    return state;
}

void* ProcessListControlAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast to the second base adjusts the pointer. Without this answer Qt would find no press
    // action on the control.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList ProcessListControlAccessible::actionNames() const
{
    return {pressAction()};
}

void ProcessListControlAccessible::doAction(const QString& actionName)
{
    const std::optional<ProcessListView::Control> shown = control();
    // The control is looked up at the moment of the press, and a name other than the press action
    // does nothing.
    if (shown && actionName == pressAction())
        m_list->press(*shown);
}
