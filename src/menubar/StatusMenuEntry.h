#pragma once

#include <QString>
#include <algorithm>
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
    // One of a set of either-or choices (the checked entries next to it in the same menu): shown
    // as a radio item rather than a check box.
    bool exclusive = false;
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

    // Whether two menus show the same entries, whatever their actions.
    static bool sameLook(const std::vector<StatusMenuEntry>& one, const std::vector<StatusMenuEntry>& other)
    {
        return std::equal(
            one.begin(), one.end(), other.begin(), other.end(), [](const auto& a, const auto& b) {
                return a.kind == b.kind && a.title == b.title && a.checked == b.checked
                    && a.exclusive == b.exclusive && a.enabled == b.enabled && a.key == b.key
                    && a.representedValue == b.representedValue && sameLook(a.submenu, b.submenu);
            });
    }
};
