#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

// One icon published to the desktop's status-notifier hosts, as the program's own object on the
// session bus with its menu beside it. It takes plain data (images, a tool tip, the menu as a
// tree) and reports what the host asks for: a click, a request for the menu, a wheel turn, or an
// entry of the menu chosen. It draws nothing and opens no window. Main thread only.
class StatusNotifierItem : public QObject {
    Q_OBJECT

public:
    // One size of the icon: `width` × `height` pixels, ARGB32, each pixel four bytes in network
    // byte order (alpha first), rows top to bottom.
    struct Pixmap {
        int width = 0;
        int height = 0;
        QByteArray argb;
        bool operator==(const Pixmap&) const = default;
    };

    // One entry of the menu; a submenu holds its entries in `children`.
    struct MenuEntry {
        enum class Kind { action, submenu, separator };
        Kind kind = Kind::action;
        QString label;
        bool enabled = true;
        // The check mark: absent for an entry that has none.
        std::optional<bool> checked;
        // The key that chooses the entry together with the control key (empty: none).
        QString key;
        std::vector<MenuEntry> children;
        bool operator==(const MenuEntry&) const = default;
    };

    ~StatusNotifierItem() override = default;

    // What hosts sort and name the icon by; told to a host that shows it already.
    virtual void setIdentity(const QString& id, const QString& title) = 0;
    // The icon at every size it is offered at; hosts are told only when it changed.
    virtual void setIcon(const std::vector<Pixmap>& sizes) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // The whole menu; hosts are told when it differs from what they were given.
    virtual void setMenu(const std::vector<MenuEntry>& entries) = 0;

    // Offers the icon to the hosts (again, when it was withdrawn), or withdraws it.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;

signals:
    // A click, a click of the other button and a request for the menu, each with the point the
    // host gave (global coordinates; hosts that do not know give 0, 0).
    void activated(QPoint at);
    void secondaryActivated(QPoint at);
    void contextMenuRequested(QPoint at);
    // A wheel turned over the icon: `delta` in the host's steps, vertical unless `horizontal`.
    void scrolled(int delta, bool horizontal);
    // The host is about to show the menu: a moment to bring it up to date.
    void menuAboutToShow();
    // The entry at `path` (indexes from the top of the menu into each submenu) was chosen.
    void menuEntryChosen(const QList<int>& path);
    // The hosts had lost the shown icon (refused or dropped it) and it was offered to them again:
    // a host that keeps icons in the order they came now has it after the others.
    void offeredAgain();

protected:
    explicit StatusNotifierItem(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
};
