#pragma once

#include <QAccessibleWidget>

#include <vector>

class ProcessListView;

// What a screen reader finds in the process list: the widget, and one child for each control it
// paints (the tabs, the rows' quit buttons, the show-more toggle, the strips' buttons), named
// as its tool tip or label says, pressable.
class ProcessListAccessible final : public QAccessibleWidget {
public:
    explicit ProcessListAccessible(ProcessListView* list);
    ~ProcessListAccessible() override;

    // The factory for QAccessible::installFactory.
    static QAccessibleInterface* create(const QString& key, QObject* object);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    ProcessListView* list() const;

    // The children made so far, by index; they stay registered while the list lives.
    mutable std::vector<QAccessible::Id> m_children;
};
