#pragma once

#include <QAccessibleInterface>
#include <QPointer>

#include "views/dashboard/ProcessListView.h"

#include <optional>

// One control of the process list as a screen reader finds it: the control at an index of the
// list's controls in Tab order, whatever the list shows now; a button (a page tab for the tabs),
// named as its tool tip or label, pressed as a click would press it.
class ProcessListControlAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ProcessListControlAccessible(ProcessListView* list, int index);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::optional<ProcessListView::Control> control() const;

    QPointer<ProcessListView> m_list;
    int m_index;
};
