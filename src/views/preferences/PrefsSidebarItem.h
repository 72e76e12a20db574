#pragma once

#include "views/preferences/PrefsButton.h"
#include "views/preferences/PrefsTab.h"

// One tab button of the preferences sidebar: the tab's symbol in a small square and its title,
// tinted with the tab's tone while selected. The whole row is clickable.
class PrefsSidebarItem final : public PrefsButton {
    Q_OBJECT

public:
    explicit PrefsSidebarItem(PrefsTab tab, QWidget* parent = nullptr);

    PrefsTab tab() const { return m_tab; }
    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    PrefsTab m_tab;
};
