#include "views/statusarea/StatusMenuPopup.h"

#include <QKeySequence>
#include <QMenu>

namespace {

void fill(QMenu& menu, const std::vector<StatusMenuEntry>& entries)
{
    for (const StatusMenuEntry& entry : entries) {
        switch (entry.kind) {
        case StatusMenuEntry::Kind::separator:
            menu.addSeparator();
            break;
        case StatusMenuEntry::Kind::submenu: {
            QMenu* submenu = menu.addMenu(entry.title);
            submenu->setEnabled(entry.enabled);
            fill(*submenu, entry.submenu);
            break;
        }
        case StatusMenuEntry::Kind::action: {
            QAction* action = menu.addAction(entry.title);
            action->setEnabled(entry.enabled);
            if (entry.checked) {
                action->setCheckable(true);
                action->setChecked(*entry.checked);
            }
            if (!entry.key.isEmpty())
                action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + entry.key.toUpper()));
            if (entry.action)
                QObject::connect(action, &QAction::triggered, &menu, [call = entry.action] { call(); });
            break;
        }
        }
    }
}

} // namespace

QMenu* StatusMenuPopup::build(const std::vector<StatusMenuEntry>& entries, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fill(*menu, entries);
    return menu;
}

void StatusMenuPopup::popUp(const std::vector<StatusMenuEntry>& entries, QPoint globalPosition)
{
    build(entries)->popup(globalPosition);
}
