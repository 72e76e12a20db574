#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// One entry of the status menu, as plain data that a status bar turns into its own menu.
struct StatusMenuEntry {
    enum class Kind { action, submenu, separator };

    Kind kind = Kind::action;
    QString title;
    // The check mark: absent for an entry that has none.
    std::optional<bool> checked;
    bool enabled = true;
    // The key that chooses the entry together with the control key (empty: none).
    QString key;
    // The value the entry stands for (a setting's stored value), for the entries that have one.
    QString representedValue;
    std::function<void()> action;
    std::vector<StatusMenuEntry> submenu;

    static StatusMenuEntry item(QString title, std::function<void()> action)
    {
        StatusMenuEntry entry;
        entry.title = std::move(title);
        entry.action = std::move(action);
        return entry;
    }
    static StatusMenuEntry submenuOf(QString title, std::vector<StatusMenuEntry> entries)
    {
        StatusMenuEntry entry;
        entry.kind = Kind::submenu;
        entry.title = std::move(title);
        entry.submenu = std::move(entries);
        return entry;
    }
    static StatusMenuEntry separator()
    {
        StatusMenuEntry entry;
        entry.kind = Kind::separator;
        return entry;
    }
};
