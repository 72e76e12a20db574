/*
 * Presents the painted process list to assistive technology as a widget with the List role whose
 * children are made on demand. The child count follows the controls the list has at the moment,
 * while the interfaces already made are kept by id and reused. A child therefore stands for a
 * position among the controls, not for one particular control.
 */
#include "views/dashboard/ProcessListAccessible.h"

#include "views/dashboard/ProcessListControlAccessible.h"
#include "views/dashboard/ProcessListView.h"

ProcessListAccessible::ProcessListAccessible(ProcessListView* list)
    : QAccessibleWidget(list, QAccessible::List, QStringLiteral("Top 进程雷达"))
{
}

ProcessListAccessible::~ProcessListAccessible()
{
    // The children were registered with Qt's accessibility cache, which owns them by id, so they
    // are released through it and not with delete.
    for (const QAccessible::Id id : m_children)
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* ProcessListAccessible::create(const QString& key, QObject* object)
{
    // Null tells Qt to ask the other factories about this class.
    if (key != QLatin1String("ProcessListView"))
        return nullptr;
    return new ProcessListAccessible(static_cast<ProcessListView*>(object));
}

ProcessListView* ProcessListAccessible::list() const
{
    return static_cast<ProcessListView*>(widget());
}

int ProcessListAccessible::childCount() const
{
    return static_cast<int>(list()->controls().size());
}

QAccessibleInterface* ProcessListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Every index up to the wanted one is filled, so an id's place in the vector equals its
    // child's index: asking for child 4 first makes 0 to 4.
    while (m_children.size() <= static_cast<std::size_t>(index)) {
        m_children.push_back(QAccessible::registerAccessibleInterface(
            new ProcessListControlAccessible(list(), static_cast<int>(m_children.size()))));
    }
    return QAccessible::accessibleInterface(m_children[static_cast<std::size_t>(index)]);
}

int ProcessListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        // A child made while the list had more controls can now lie past the end; it then counts
        // as no child.
        if (QAccessible::accessibleInterface(m_children[i]) == child)
            return static_cast<int>(i) < childCount() ? static_cast<int>(i) : -1;
    }
    return -1;
}

QAccessibleInterface* ProcessListAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* control = child(i);
        if (control != nullptr && control->rect().contains(x, y))
            return control;
    }
    return nullptr;
}
