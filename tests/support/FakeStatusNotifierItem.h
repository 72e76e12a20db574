#pragma once

#include "platform/StatusNotifierItem.h"

#include <QString>

#include <vector>

// A status-notifier item that keeps what it was given; the test plays the host through the
// signals (emit item.activated(...)).
class FakeStatusNotifierItem final : public StatusNotifierItem {
public:
    void setIdentity(const QString& newId, const QString& newTitle) override
    {
        id = newId;
        title = newTitle;
    }
    void setIcon(const std::vector<Pixmap>& sizes) override
    {
        icon = sizes;
        ++iconsSet;
    }
    void setToolTip(const QString& text) override { toolTip = text; }
    void setMenu(const std::vector<MenuEntry>& entries) override { menu = entries; }
    void show() override
    {
        static int shows = 0;
        shown = true;
        shownAt = ++shows;
    }
    void hide() override { shown = false; }
    bool isShown() const override { return shown; }

    QString id;
    QString title;
    std::vector<Pixmap> icon;
    int iconsSet = 0;
    QString toolTip;
    std::vector<MenuEntry> menu;
    bool shown = false;
    // When it was last shown, counted over every fake item.
    int shownAt = 0;
};
