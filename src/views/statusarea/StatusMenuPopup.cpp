#include "views/statusarea/StatusMenuPopup.h"

#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QShortcut>

namespace {

// Qt looks for an action's shortcut in the window its menu belongs to, and a menu that pops up
// on its own belongs to none, so the keys it shows would do nothing. The menu itself listens for
// them while it (or one of its submenus) is open, and closes as a click on the entry closes it.
void listenForKeys(QMenu& root, QAction& action, const QKeySequence& keys)
{
    auto* shortcut = new QShortcut(keys, &root);
    shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &action, [&root, &action] {
        root.close();
        action.trigger();
    });
}

void fill(QMenu& root, QMenu& menu, const std::vector<StatusMenuEntry>& entries)
{
    // Either-or choices next to each other form one group, so the style draws radio marks.
    QActionGroup* choices = nullptr;
    for (const StatusMenuEntry& entry : entries) {
        const bool exclusive
            = entry.kind == StatusMenuEntry::Kind::action && entry.exclusive && entry.checked;
        if (!exclusive)
            choices = nullptr;
        else if (choices == nullptr)
            choices = new QActionGroup(&menu);
        switch (entry.kind) {
        case StatusMenuEntry::Kind::separator:
            menu.addSeparator();
            break;
        case StatusMenuEntry::Kind::submenu: {
            QMenu* submenu = menu.addMenu(entry.title);
            submenu->setEnabled(entry.enabled);
            fill(root, *submenu, entry.submenu);
            break;
        }
        case StatusMenuEntry::Kind::action: {
            QAction* action = menu.addAction(entry.title);
            action->setEnabled(entry.enabled);
            if (entry.checked) {
                action->setCheckable(true);
                action->setChecked(*entry.checked);
            }
            if (exclusive)
                choices->addAction(action);
            if (!entry.key.isEmpty()) {
                const QKeySequence keys(QStringLiteral("Ctrl+") + entry.key.toUpper());
                action->setShortcut(keys);
                listenForKeys(root, *action, keys);
            }
            if (entry.action)
                QObject::connect(action, &QAction::triggered, &menu, [call = entry.action] { call(); });
            break;
        }
        }
    }
}

} // namespace

void StatusMenuPopup::fill(QMenu& menu, const std::vector<StatusMenuEntry>& entries)
{
    ::fill(menu, menu, entries);
}

QMenu* StatusMenuPopup::build(const std::vector<StatusMenuEntry>& entries, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fill(*menu, entries);
    return menu;
}

QMenu* StatusMenuPopup::popUp(const std::vector<StatusMenuEntry>& entries, QPoint globalPosition)
{
    // One status menu at a time: asked again while it is open (a host repeating its request, a
    // peer on the bus asking without end), the open one stays as it is.
    static QPointer<QMenu> open;
    if (open && open->isVisible())
        return open;
    open = build(entries);
    open->popup(globalPosition);
    return open;
}
